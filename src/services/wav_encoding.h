#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace sonorix::services {

inline constexpr std::size_t kWavHeaderSize = 44;

// Folds interleaved frames to one channel: each group of `channels` samples is summed in order
// and divided by `channels`; a shorter last group is divided by the full count too.
std::vector<float> downmix_to_mono(std::span<const float> samples, std::uint16_t channels);

// One sample as signed 16-bit PCM: ×32767, clamped, truncated toward zero; NaN becomes 0.
std::int16_t to_pcm16(float sample);

// A 16-bit mono PCM WAV file in memory: the 44-byte header and the samples, nothing else.
// Fails (with the reason) when the data does not fit the format's 32-bit size fields.
std::expected<std::string, std::string> encode_wav(std::span<const float> mono,
                                                   std::uint32_t sample_rate);

}  // namespace sonorix::services
