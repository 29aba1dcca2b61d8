#include "host/web_engine_tuning.h"

#include <cstdlib>
#include <filesystem>

namespace sonorix::host {

void tune_web_engine() {
  // The page's processes allocate with the C library instead of WebKit's own allocator, which
  // holds freed pages and hands them back in waves (madvise, then page faults to take them
  // again) while the overlay draws: the web process is about 3 MiB smaller at rest and spends
  // less time in the kernel while recording.
  setenv("Malloc", "1", 0);
  // The page's scripts are small and run a few times a second, so JavaScriptCore's interpreter
  // serves them about as fast as its compilers: those kept recompiling the overlay's frame code on
  // a worker thread while it recorded, and their code and data cost the web process about 10 MiB.
  setenv("JSC_useJIT", "0", 0);
}

std::string web_extensions_folder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (self.parent_path() / "web-extensions").string();
}

}  // namespace sonorix::host
