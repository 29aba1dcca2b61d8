/*
 * Lends out curl handles per origin and takes them back, while a background thread closes those
 * left idle too long. The map and generation_ are shared under mutex_; release bumps generation_
 * to make the thread work out its next deadline again.
 */
#include "services/connection_pool.h"

#include <optional>
#include <vector>

namespace sonorix::services {

ConnectionPool::ConnectionPool(std::size_t max_idle_per_origin,
                               std::chrono::milliseconds idle_lifetime)
    : max_idle_(max_idle_per_origin),
      lifetime_(idle_lifetime),
      closer_([this](std::stop_token stop) { close_expired(stop); }) {}

ConnectionPool::~ConnectionPool() {
  // The stop request also ends a wait in progress. The join must come before the members the
  // thread uses are destroyed.
  closer_.request_stop();
  closer_.join();
}

CurlEasy ConnectionPool::acquire(const std::string& origin) {
  {
    std::lock_guard lock(mutex_);
    auto it = idle_.find(origin);
    // An emptied list can remain in the map until the background thread erases it.
    if (it != idle_.end() && !it->second.empty()) {
      CurlEasy easy = std::move(it->second.back().easy);
      it->second.pop_back();
      return easy;
    }
  }
  return CurlEasy(curl().easy_init());
}

void ConnectionPool::release(const std::string& origin, CurlEasy easy) {
  std::vector<CurlEasy> surplus;  // closed after the lock is released
  {
    std::lock_guard lock(mutex_);
    auto& handles = idle_[origin];
    handles.push_back({std::move(easy), Clock::now()});
    // The front is the oldest: with a limit of 2, a third release drops the first handle. A limit
    // of 0 drops the one just returned.
    while (handles.size() > max_idle_) {
      surplus.push_back(std::move(handles.front().easy));
      handles.pop_front();
    }
    ++generation_;
  }
  changed_.notify_all();
}

std::size_t ConnectionPool::idle_count(const std::string& origin) const {
  std::lock_guard lock(mutex_);
  auto it = idle_.find(origin);
  return it == idle_.end() ? 0 : it->second.size();
}

void ConnectionPool::close_expired(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    const auto now = Clock::now();
    std::vector<CurlEasy> expired;
    std::optional<Clock::time_point> next_expiry;
    for (auto it = idle_.begin(); it != idle_.end();) {
      auto& handles = it->second;
      // Handles are added at the back with rising times, so checking stops at the first one still
      // young enough.
      while (!handles.empty() && handles.front().since + lifetime_ <= now) {
        expired.push_back(std::move(handles.front().easy));
        handles.pop_front();
      }
      if (!handles.empty()) {
        const auto expiry = handles.front().since + lifetime_;
        if (!next_expiry || expiry < *next_expiry) next_expiry = expiry;
      }
      it = handles.empty() ? idle_.erase(it) : std::next(it);
    }
    if (!expired.empty()) {
      // Closing happens without the lock so acquire and release need not wait for it. The map may
      // change meanwhile, hence the fresh scan.
      lock.unlock();
      expired.clear();
      lock.lock();
      continue;
    }
    // Read under the lock that the wait gives up, so a release in between cannot go unnoticed.
    const std::size_t seen = generation_;
    const auto woken = [&] { return generation_ != seen; };
    if (next_expiry)
      changed_.wait_until(lock, stop, *next_expiry, woken);
    else
      changed_.wait(lock, stop, woken);
  }
}

}  // namespace sonorix::services
