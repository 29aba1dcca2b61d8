#include "app/command_line.h"

namespace sonorix::app {

std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args,
                                                           bool automation_allowed) {
  CommandLine line;
  for (const std::string_view arg : args) {
    if (arg == "--automation" && automation_allowed) {
      line.automation = true;
      continue;
    }
    const auto request =
        arg.starts_with("--") ? shell::parse_request_word(arg.substr(2)) : std::nullopt;
    if (!request) return std::unexpected("unknown option \"" + std::string(arg) + "\"");
    if (line.control)
      return std::unexpected(std::string("give one of --toggle, --press, --release, --cancel"));
    line.control = request;
  }
  if (line.control && line.automation)
    return std::unexpected(std::string("--automation starts the app: it takes no control option"));
  return line;
}

}  // namespace sonorix::app
