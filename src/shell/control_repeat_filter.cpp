#include "shell/control_repeat_filter.h"

namespace sonorix::shell {
namespace {

using namespace std::chrono_literals;

// Room for the time a desktop takes to start the command of each repeat, which varies by a few
// milliseconds (GNOME's first repeat ran 499 to 503 ms after the press, at a 500 ms delay): a
// hand cannot release and press again within it.
constexpr std::chrono::milliseconds kEarlyRepeat = 60ms;
constexpr std::chrono::milliseconds kLateRepeat = 150ms;
constexpr std::chrono::milliseconds kRepeatMargin = 70ms;

}  // namespace

bool ControlRepeatFilter::is_repeat(ControlRequest request, Clock::time_point now) {
  const bool dictation_key =
      request == ControlRequest::Toggle || request == ControlRequest::Press ||
      request == ControlRequest::Release || request == ControlRequest::Cancel;
  if (!dictation_key) return false;
  if (request == ControlRequest::Cancel || request == ControlRequest::Release) {
    last_counted_.reset();
    last_heard_.reset();
    return false;
  }
  const auto since_counted = last_counted_ ? now - *last_counted_ : Clock::duration::max();
  const bool first_repeat =
      since_counted > timing_.delay - kEarlyRepeat && since_counted < timing_.delay + kLateRepeat;
  const bool next_repeat = last_heard_ && now - *last_heard_ < timing_.interval + kRepeatMargin;
  const bool repeat = first_repeat || next_repeat;
  last_heard_ = now;
  if (!repeat) last_counted_ = now;
  return repeat;
}

}  // namespace sonorix::shell
