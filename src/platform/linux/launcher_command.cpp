#include <cstdlib>
#include <string>

#include "platform/control_command.h"

namespace sonorix::platform {
namespace {

// One word for a POSIX shell, whatever characters it holds.
std::string shell_quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string control_command_line(std::string_view option) {
  // `sonorix` puts its own path here when it starts the application.
  const char* launcher = std::getenv("SONORIX_LAUNCHER");
  const std::string program = launcher != nullptr && *launcher != '\0' ? launcher : "sonorix";
  return shell_quoted(program) + " " + std::string(option);
}

}  // namespace sonorix::platform
