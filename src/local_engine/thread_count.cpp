#include "local_engine/thread_count.h"

#include <algorithm>
#include <thread>

namespace sonorix::local_engine {

int whisper_threads(unsigned processors) {
  constexpr unsigned kMostUseful = 4;
  // An unknown count (0) gets the most useful one.
  if (processors == 0) return static_cast<int>(kMostUseful);
  return static_cast<int>(std::min(processors, kMostUseful));
}

int whisper_threads() { return whisper_threads(std::thread::hardware_concurrency()); }

}  // namespace sonorix::local_engine
