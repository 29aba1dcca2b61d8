#include "shell/control_repeat_filter.h"

namespace sonorix::shell {
namespace {

using namespace std::chrono_literals;

// Room for the time a desktop takes to start the command of each repeat, which varies by a few
// milliseconds: a hand cannot release and press again within it.
constexpr std::chrono::milliseconds kFirstRepeatMargin = 150ms;
constexpr std::chrono::milliseconds kRepeatMargin = 70ms;

}  // namespace

bool ControlRepeatFilter::is_repeat(ControlRequest request, Clock::time_point now) {
  if (request == ControlRequest::Cancel) return false;
  if (request == ControlRequest::Release) {
    last_counted_.reset();
    last_heard_.reset();
    return false;
  }
  const bool repeat =
      (last_counted_ && now - *last_counted_ < timing_.delay + kFirstRepeatMargin) ||
      (last_heard_ && now - *last_heard_ < timing_.interval + kRepeatMargin);
  last_heard_ = now;
  if (!repeat) last_counted_ = now;
  return repeat;
}

}  // namespace sonorix::shell
