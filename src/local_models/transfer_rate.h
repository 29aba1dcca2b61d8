#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace sonorix::local_models {

// The speed of a download, smoothed over the last seconds, and whether a progress report is due
// (at most one per quarter second).
class TransferRate {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kReportInterval{250};

  explicit TransferRate(Clock::time_point start) : last_sample_(start), last_report_(start) {}

  // Counts bytes that arrived by `now`.
  void add(std::uint64_t bytes, Clock::time_point now);
  // True when a report is due at `now`; the report is then taken as made.
  bool report_due(Clock::time_point now);

  double bytes_per_second() const { return rate_; }
  // At the current speed; none until a speed is known.
  std::optional<double> seconds_left(std::uint64_t remaining_bytes) const;

 private:
  Clock::time_point last_sample_;
  Clock::time_point last_report_;
  std::uint64_t unsampled_ = 0;
  double rate_ = 0;
  bool measured_ = false;
};

}  // namespace sonorix::local_models
