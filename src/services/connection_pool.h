#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "services/curl_handles.h"
#include "services/url_origin.h"

namespace sonorix::services {

// Idle transfer handles, each holding at most one open connection, kept per origin. At most
// `max_idle_per_origin` stay per origin (the oldest is closed first), and a background thread
// closes every one that has been idle for `idle_lifetime`.
class ConnectionPool {
 public:
  ConnectionPool(std::size_t max_idle_per_origin, std::chrono::milliseconds idle_lifetime);
  ~ConnectionPool();

  // The most recently used idle handle of the origin, or a new one (null if libcurl cannot
  // make one).
  CurlEasy acquire(const std::string& origin);

  // Puts a handle back after a finished transfer; its connection stays open for reuse.
  void release(const std::string& origin, CurlEasy easy);

  std::size_t idle_count(const std::string& origin) const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Idle {
    CurlEasy easy;
    Clock::time_point since;
  };

  void close_expired(std::stop_token stop);

  const std::size_t max_idle_;
  const std::chrono::milliseconds lifetime_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::size_t generation_ = 0;
  std::map<std::string, std::deque<Idle>> idle_;  // per origin, oldest first
  std::jthread closer_;
};

}  // namespace sonorix::services
