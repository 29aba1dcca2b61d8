#include <cstdio>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/control_client.h"
#include "app/startup.h"

// Without options Sonorix starts (or brings the running copy forward). A control option hands
// one request to the running copy, for key bindings made in the desktop's own settings and for
// desktops without a tray; --help and --version print and leave. Test
// builds also accept "--automation", so that WebKitWebDriver can launch and drive the app.
int main(int argc, char** argv) {
#ifdef SONORIX_AUTOMATION
  constexpr bool kAutomationAllowed = true;
#else
  constexpr bool kAutomationAllowed = false;
#endif
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto line = sonorix::app::parse_command_line(args, kAutomationAllowed);
  if (!line) {
    std::fprintf(stderr, "sonorix: %s\nTry \"sonorix --help\" for the options.\n",
                 line.error().c_str());
    return 2;
  }
  if (auto status = sonorix::app::act_without_starting(*line)) return *status;
  return sonorix::app::run_sonorix(line->automation);
}
