/*
 * Prepares recorded samples for upload: measures their level and, when the WAV file would be too
 * large, lowers the sample rate. fit_upload_limit decides from the computed file size alone and
 * calls resample_mono, which streams the samples through soxr block by block.
 */
#include "services/upload_audio.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "services/wav_encoding.h"

namespace sonorix::services {

double rms_dbfs(std::span<const float> samples) {
  if (samples.empty()) return -std::numeric_limits<double>::infinity();
  double sum = 0.0;
  for (const float sample : samples) {
    if (std::isnan(sample)) continue;
    sum += static_cast<double>(sample) * sample;
  }
  // Skipped NaN samples still count in the divisor, so they lower the level as zeros would.
  const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
  // All-zero samples give log10(0), negative infinity, the same as an empty span. An RMS of 0.001
  // gives -60 dBFS.
  return 20.0 * std::log10(rms);
}

namespace {

struct SoxrDeleter {
  void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};

}  // namespace

// Block-wise, so the resampler's own buffers stay small however long the take is.
std::optional<std::vector<float>> resample_mono(const std::vector<float>& mono, std::uint32_t from,
                                                std::uint32_t to) {
  constexpr std::size_t kBlock = 1 << 16;
  const double ratio = static_cast<double>(to) / from;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_error_t error = nullptr;
  std::unique_ptr<soxr, SoxrDeleter> resampler(
      soxr_create(from, to, 1, &error, &io, &quality, nullptr));
  if (error != nullptr || !resampler) return std::nullopt;

  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(std::ceil(mono.size() * ratio)) + 64);
  // Output room for one input block plus slack: from 48000 to 16000 Hz that is 21846 + 1024
  // samples.
  std::vector<float> block(static_cast<std::size_t>(std::ceil(kBlock * ratio)) + 1024);
  std::size_t offset = 0;
  for (;;) {
    // Once all input is consumed, a null input pointer tells soxr that the stream has ended, and
    // it hands out the samples it still holds.
    const bool flushing = offset == mono.size();
    const std::size_t length = std::min(kBlock, mono.size() - offset);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    error = soxr_process(resampler.get(), flushing ? nullptr : mono.data() + offset, length,
                         &consumed, block.data(), block.size(), &produced);
    if (error != nullptr) return std::nullopt;
    out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(produced));
    // soxr may take less than it was offered, so the offset moves by what it consumed and the rest
    // is offered again.
    offset += consumed;
    // One flushing call may not empty the resampler, so the loop runs until a call produces
    // nothing.
    if (flushing && produced == 0) break;
  }
  return out;
}

UploadAudio fit_upload_limit(std::vector<float> mono, std::uint32_t sample_rate) {
  // Two bytes per sample: the limit leaves room for 12,499,978 samples, about 260 seconds at 48
  // kHz.
  const std::size_t wav_size = kWavHeaderSize + 2 * mono.size();
  if (wav_size <= kUploadLimitBytes || sample_rate <= kReducedSampleRate)
    return {std::move(mono), sample_rate};
  std::optional<std::vector<float>> reduced = resample_mono(mono, sample_rate, kReducedSampleRate);
  // Sending the original rate is the better failure: the provider explains its own limit.
  if (!reduced) return {std::move(mono), sample_rate};
  return {std::move(*reduced), kReducedSampleRate};
}

}  // namespace sonorix::services
