#pragma once

#include <chrono>
#include <optional>

#include "platform/key_repeat.h"
#include "shell/control_request.h"

namespace sonorix::shell {

// Tells the presses of a desktop's key binding from its key repeats. GNOME's custom shortcuts
// run their command again at the key-repeat rate while the keys are held, so a binding that runs
// `sonorix --toggle` would start and stop dictations in a burst; bindings that run
// `sonorix --press` may repeat the same way until `--release`.
//
// A toggle or press is a repeat when it comes when the first repeat would (about the repeat delay
// after the last one that counted), or within a repeat interval and a margin of the previous one
// heard, repeat or not: a burst is one press however long the keys are held. Presses at other
// times count, however soon they follow. A release or a cancel ends the burst, so the next press
// counts; cancels and releases always count. The window's requests (settings, history, quit) always
// count and leave a burst as it was: opening a view twice is harmless.
class ControlRepeatFilter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ControlRepeatFilter(platform::KeyRepeatTiming timing) : timing_(timing) {}

  // Whether `request`, arriving at `now`, is a repeat that must not reach the dictation.
  bool is_repeat(ControlRequest request, Clock::time_point now);

 private:
  platform::KeyRepeatTiming timing_;
  std::optional<Clock::time_point> last_counted_;
  std::optional<Clock::time_point> last_heard_;
};

}  // namespace sonorix::shell
