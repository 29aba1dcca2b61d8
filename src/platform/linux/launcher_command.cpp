#include <glib.h>

#include <cstdlib>
#include <string>

#include "platform/control_command.h"

namespace sonorix::platform {

std::string control_command_line(std::string_view option) {
  // `sonorix` puts its own path here when it starts the application.
  const char* launcher = std::getenv("SONORIX_LAUNCHER");
  gchar* quoted = g_shell_quote(launcher != nullptr && *launcher != '\0' ? launcher : "sonorix");
  std::string line = std::string(quoted) + " " + std::string(option);
  g_free(quoted);
  return line;
}

}  // namespace sonorix::platform
