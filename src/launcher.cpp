// The `sonorix` command. A control option (`--press`, `--toggle`, …) is handed to the running
// copy from here, so that a key binding of the desktop costs a few milliseconds instead of the
// loading of the whole application; --help and --version are answered here too. Anything else
// starts the application itself, which also tells what is wrong with a command line.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/control_client.h"

namespace {

namespace fs = std::filesystem;

// This program's own path; empty when it cannot be read.
fs::path own_path() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self;
}

// The application beside this program in a build tree, else where it is installed.
fs::path application_path(const fs::path& self) {
  std::error_code error;
  const fs::path dir = self.empty() ? fs::path(".") : self.parent_path();
  const fs::path beside = dir / SONORIX_APP_NAME;
  if (fs::exists(beside, error)) return beside;
  return (dir / SONORIX_APP_FROM_BINDIR).lexically_normal();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // Test builds' "--automation" goes on to the application, which checks it.
  const auto line = sonorix::app::parse_command_line(args, true);
  if (line) {
    if (auto status = sonorix::app::act_without_starting(*line)) return *status;
  }

  const fs::path self = own_path();
  const fs::path app = application_path(self);
  // The application binds keys to this command on desktops that let it (sway's Escape).
  if (!self.empty()) setenv("SONORIX_LAUNCHER", self.c_str(), 1);
  argv[0] = const_cast<char*>(app.c_str());
  execv(app.c_str(), argv);
  std::fprintf(stderr, "sonorix: cannot start %s: %s\n", app.c_str(), std::strerror(errno));
  return 127;
}
