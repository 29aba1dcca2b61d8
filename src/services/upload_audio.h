#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonorix::services {

// The providers refuse uploads above this many bytes.
inline constexpr std::size_t kUploadLimitBytes = 25'000'000;
inline constexpr std::uint32_t kReducedSampleRate = 16'000;
// Recordings quieter than this carry no speech; providers tend to invent text for them.
inline constexpr double kSilenceThresholdDbfs = -60.0;

// Root mean square level of the samples in dBFS (full scale 1.0); NaN samples count as 0.
// An empty span reads as silence.
double rms_dbfs(std::span<const float> samples);

inline bool is_silent(std::span<const float> samples) {
  return rms_dbfs(samples) < kSilenceThresholdDbfs;
}

// Mono samples and their rate, ready for the WAV file.
struct UploadAudio {
  std::vector<float> mono;
  std::uint32_t sample_rate;
};

// The samples at another rate (a high-quality low-pass resampler), or nothing when the
// resampler fails.
std::optional<std::vector<float>> resample_mono(const std::vector<float>& mono, std::uint32_t from,
                                                std::uint32_t to);

// Keeps the samples as they are when their WAV file fits the upload limit; otherwise
// resamples them to 16 kHz with a high-quality low-pass resampler.
UploadAudio fit_upload_limit(std::vector<float> mono, std::uint32_t sample_rate);

}  // namespace sonorix::services
