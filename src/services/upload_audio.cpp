#include "services/upload_audio.h"

#include <soxr.h>

#include <cmath>
#include <limits>

#include "services/wav_encoding.h"

namespace sonorix::services {

double rms_dbfs(std::span<const float> samples) {
  if (samples.empty()) return -std::numeric_limits<double>::infinity();
  double sum = 0.0;
  for (const float sample : samples) {
    if (std::isnan(sample)) continue;
    sum += static_cast<double>(sample) * sample;
  }
  const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
  return 20.0 * std::log10(rms);
}

UploadAudio fit_upload_limit(std::vector<float> mono, std::uint32_t sample_rate) {
  const std::size_t wav_size = kWavHeaderSize + 2 * mono.size();
  if (wav_size <= kUploadLimitBytes || sample_rate <= kReducedSampleRate)
    return {std::move(mono), sample_rate};

  const double ratio = static_cast<double>(kReducedSampleRate) / sample_rate;
  std::vector<float> reduced(static_cast<std::size_t>(std::ceil(mono.size() * ratio)));
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  std::size_t produced = 0;
  const soxr_error_t error =
      soxr_oneshot(sample_rate, kReducedSampleRate, 1, mono.data(), mono.size(), nullptr,
                   reduced.data(), reduced.size(), &produced, &io, &quality, nullptr);
  // Sending the original rate is the better failure: the provider explains its own limit.
  if (error != nullptr) return {std::move(mono), sample_rate};
  reduced.resize(produced);
  return {std::move(reduced), kReducedSampleRate};
}

}  // namespace sonorix::services
