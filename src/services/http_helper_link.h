#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "services/http_types.h"
#include "services/http_wire.h"

namespace sonorix::services {

// The frames of one transfer, from the session's reader thread to the thread that waits for
// them. The reader waits while more than a few MiB are queued, so a slow reader slows the
// transfer instead of filling memory.
class WireChannel {
 public:
  // False when the channel was closed meanwhile.
  bool push(WireFrame frame);
  // The next frame; nothing when `wait` passed first or when no frame will come (gone()).
  std::optional<WireFrame> pop(std::optional<std::chrono::milliseconds> wait);
  // No frame will come: the helper ended.
  void end_of_stream();
  bool gone() const;
  void close();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<WireFrame> frames_;
  std::size_t queued_bytes_ = 0;
  bool ended_ = false;
  bool closed_ = false;
};

// One running helper process and the thread that reads its frames.
class HelperSession {
 public:
  static std::expected<std::unique_ptr<HelperSession>, std::string> start(
      const HttpClientSettings& settings);
  // Closes our side, then waits for the helper to end: a helper that has not closed its side
  // within kExitWait (a transfer stuck where it cannot be stopped) is killed.
  ~HelperSession();
  HelperSession(const HelperSession&) = delete;
  HelperSession& operator=(const HelperSession&) = delete;

  // A new transfer number and the channel its frames arrive on.
  std::pair<std::uint32_t, std::shared_ptr<WireChannel>> open();
  void close(std::uint32_t id);
  bool send(WireKind kind, std::uint32_t id, const std::vector<std::string_view>& pieces);
  // False once the helper ended or its stream broke.
  bool alive() const;

 private:
  HelperSession(int pid, int socket);
  void read_frames();

  const int pid_;
  const int socket_;
  mutable std::mutex mutex_;
  std::mutex write_mutex_;
  std::uint32_t next_id_ = 1;
  std::map<std::uint32_t, std::shared_ptr<WireChannel>> channels_;
  bool alive_ = true;
  std::condition_variable reader_ended_;
  bool reader_done_ = false;
  std::thread reader_;

 public:
  static constexpr std::chrono::seconds kExitWait{5};
};

// Keeps at most one helper running for a client: started by the first transfer (or by a hold),
// ended once no transfer runs, no hold is taken and the linger has passed.
class HelperLink {
 public:
  explicit HelperLink(HttpClientSettings settings);
  ~HelperLink();
  HelperLink(const HelperLink&) = delete;
  HelperLink& operator=(const HelperLink&) = delete;

  // A transfer begins: the running helper, started now when none runs. Every successful call is
  // matched by end().
  std::expected<std::shared_ptr<HelperSession>, std::string> begin();
  // As begin(), but never starts one: nothing when no helper runs.
  std::shared_ptr<HelperSession> begin_if_running();
  void end();

  // Keeps the helper running until release() (and starts it in the background after
  // kStartDelay when none runs), and has it open connections to `origins` meanwhile; a hold not
  // released ends by itself after kHoldLimit.
  void hold(std::vector<std::string> origins);
  void release();

  // The helper's process, while one runs (for tests and benchmarks).
  bool helper_running() const;

  static constexpr std::chrono::minutes kHoldLimit{15};
  // A recording's start plays its cue and reads its first buffers meanwhile: the helper's start
  // (loading about 30 libraries) waits until those are through.
  static constexpr std::chrono::milliseconds kStartDelay{150};

 private:
  using Clock = std::chrono::steady_clock;
  std::expected<std::shared_ptr<HelperSession>, std::string> running_or_started();
  void keep_lifetime(std::stop_token stop);
  void note_change();  // with mutex_ held: wakes the lifetime thread

  const HttpClientSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::shared_ptr<HelperSession> session_;
  std::size_t in_flight_ = 0;
  std::optional<Clock::time_point> held_until_;
  Clock::time_point last_end_ = Clock::now();
  std::optional<Clock::time_point> start_at_;  // of a held helper not started yet
  std::vector<std::string> preconnect_origins_;
  std::uint64_t changes_ = 0;
  std::jthread lifetime_;
};

}  // namespace sonorix::services
