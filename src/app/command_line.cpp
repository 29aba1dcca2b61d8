/*
 * Turns the arguments into a CommandLine holding at most one answer or control request, or an
 * error text. No arguments give the default: start the app.
 */
#include "app/command_line.h"

namespace sonorix::app {
namespace {

std::optional<Answer> parse_answer(std::string_view arg) {
  if (arg == "--help") return Answer::Help;
  if (arg == "--version") return Answer::Version;
  return std::nullopt;
}

}  // namespace

std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args,
                                                           bool automation_allowed) {
  CommandLine line;
  for (const std::string_view arg : args) {
    // When automation is not allowed, the word falls through and is reported as an unknown option.
    if (arg == "--automation" && automation_allowed) {
      line.automation = true;
      continue;
    }
    const auto answer = parse_answer(arg);
    const auto request =
        arg.starts_with("--") ? shell::parse_request_word(arg.substr(2)) : std::nullopt;
    if (!answer && !request) return std::unexpected("unknown option \"" + std::string(arg) + "\"");
    // Repeats count too: "--help --help" fails here.
    if (line.control || line.answer)
      return std::unexpected(std::string("give one option at a time"));
    line.answer = answer;
    line.control = request;
  }
  // Checked after the loop, so the order of the options does not matter.
  if ((line.control || line.answer) && line.automation)
    return std::unexpected(std::string("--automation starts the app: it takes no other option"));
  return line;
}

}  // namespace sonorix::app
