#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace sonorix::platform {

// Learns when another program fetched the text that a clipboard owner serves: the owner notifies
// it, from any thread, and a caller of Clipboard::wait_for_fetch waits on it.
class FetchSignal {
 public:
  void notify();
  // The time of the first fetch (possibly before the call), or nothing after `timeout` without.
  std::optional<std::chrono::steady_clock::time_point> wait(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable fetched_;
  std::optional<std::chrono::steady_clock::time_point> first_fetch_;
};

}  // namespace sonorix::platform
