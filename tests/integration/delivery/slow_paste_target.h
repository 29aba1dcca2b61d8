#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace sonorix::delivery::testing {

// A window that takes the keyboard focus and answers Control+V slowly: it waits `delay` before it
// asks the clipboard owner for the text, like a busy program would.
class SlowPasteTarget {
 public:
  explicit SlowPasteTarget(std::chrono::milliseconds delay);
  ~SlowPasteTarget();
  SlowPasteTarget(const SlowPasteTarget&) = delete;
  SlowPasteTarget& operator=(const SlowPasteTarget&) = delete;

  // The text that the paste fetched; waits for it.
  std::string pasted_text();

 private:
  void serve(std::chrono::milliseconds delay);

  Display* display_ = nullptr;
  Window window_ = 0;
  std::atomic<bool> stopping_{false};
  std::promise<std::string> pasted_;
  std::promise<void> ready_;
  std::thread thread_;
};

}  // namespace sonorix::delivery::testing
