/*
 * Records when the first fetch happened and wakes the waiting callers; later notifications keep
 * that first time.
 */
#include "platform/clipboard_fetch_signal.h"

namespace sonorix::platform {

void FetchSignal::notify() {
  {
    std::lock_guard lock(mutex_);
    if (!first_fetch_) first_fetch_ = std::chrono::steady_clock::now();
  }
  fetched_.notify_all();
}

std::optional<std::chrono::steady_clock::time_point> FetchSignal::wait(
    std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate absorbs spurious wakeups and ends the wait at once if a fetch came earlier.
  fetched_.wait_for(lock, timeout, [&] { return first_fetch_.has_value(); });
  return first_fetch_;
}

}  // namespace sonorix::platform
