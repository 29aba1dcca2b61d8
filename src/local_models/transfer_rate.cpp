#include "local_models/transfer_rate.h"

namespace sonorix::local_models {
namespace {

// Each quarter-second sample weighs this much: the speed follows a change within a few seconds
// without jumping with every burst.
constexpr double kSampleWeight = 0.25;

}  // namespace

void TransferRate::add(std::uint64_t bytes, Clock::time_point now) {
  unsampled_ += bytes;
  const std::chrono::duration<double> elapsed = now - last_sample_;
  if (elapsed < kReportInterval) return;
  const double sample = static_cast<double>(unsampled_) / elapsed.count();
  rate_ = measured_ ? rate_ + kSampleWeight * (sample - rate_) : sample;
  measured_ = true;
  unsampled_ = 0;
  last_sample_ = now;
}

bool TransferRate::report_due(Clock::time_point now) {
  if (now - last_report_ < kReportInterval) return false;
  last_report_ = now;
  return true;
}

std::optional<double> TransferRate::seconds_left(std::uint64_t remaining_bytes) const {
  if (!measured_ || rate_ <= 0) return std::nullopt;
  return static_cast<double>(remaining_bytes) / rate_;
}

}  // namespace sonorix::local_models
