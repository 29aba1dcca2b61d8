#include <cstdio>
#include <cstring>

#include "app/startup.h"

// Sonorix takes no command-line arguments. Test builds accept exactly "--automation", so that
// WebKitWebDriver can launch and drive the application.
int main(int argc, char** argv) {
  bool automation = false;
#ifdef SONORIX_AUTOMATION
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") != 0) {
      std::fprintf(stderr, "usage: %s [--automation]\n", argv[0]);
      return 2;
    }
    automation = true;
  }
#else
  (void)argc;
  (void)argv;
#endif
  return sonorix::app::run_sonorix(automation);
}
