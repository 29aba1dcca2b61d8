#include "local_engine/thread_count.h"

#include <algorithm>
#include <thread>

namespace sonorix::local_engine {

int whisper_threads() {
  constexpr unsigned kMostUseful = 4;
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::min(processors, kMostUseful));
}

}  // namespace sonorix::local_engine
