/*
 * Turns float samples into the bytes of a WAV file. Interleaved input is first folded by
 * downmix_to_mono; encode_wav then checks the sizes, writes the header and converts each sample
 * through to_pcm16. The put helpers write numbers byte by byte, lowest first, as WAV requires,
 * whatever the byte order of the machine.
 */
#include "services/wav_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sonorix::services {
namespace {

void put_u32(char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put_u16(char* at, std::uint16_t value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>(value >> 8);
}

}  // namespace

std::vector<float> downmix_to_mono(std::span<const float> samples, std::uint16_t channels) {
  // Mono input is copied as it is; a channel count of 0 also ends here, before it could become a
  // divisor.
  if (channels < 2) return {samples.begin(), samples.end()};
  // Rounds up so that an incomplete last frame is kept: 5 samples in 2 channels make 3 frames.
  const std::size_t frames = (samples.size() + channels - 1) / channels;
  const auto divisor = static_cast<float>(channels);
  std::vector<float> mono(frames);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const std::size_t start = frame * channels;
    const std::size_t end = std::min(start + channels, samples.size());
    float sum = 0.0f;
    for (std::size_t i = start; i < end; ++i) sum += samples[i];
    mono[frame] = sum / divisor;
  }
  return mono;
}

std::int16_t to_pcm16(float sample) {
  if (std::isnan(sample)) return 0;
  // Clamping comes before the cast because converting an out-of-range float to an integer is
  // undefined. 1.5 scales to 49150.5 and becomes 32767; -1.0 becomes -32767.
  const float scaled = std::clamp(sample * 32767.0f, -32768.0f, 32767.0f);
  return static_cast<std::int16_t>(scaled);
}

std::expected<std::string, std::string> encode_wav(std::span<const float> mono,
                                                   std::uint32_t sample_rate) {
  constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
  const std::uint64_t data_size = 2 * static_cast<std::uint64_t>(mono.size());
  // The RIFF size field counts everything after its own first 8 bytes: 36 bytes of header and the
  // data. The sum is made in 64 bits so that it cannot wrap before the comparison.
  if (data_size + 36 > kLimit) return std::unexpected("the audio data is too large for a WAV file");
  if (static_cast<std::uint64_t>(sample_rate) * 2 > kLimit)
    return std::unexpected("the sample rate is too high for a WAV file");

  std::string file;
  // Every byte is written below, so the buffer is not zero-filled first.
  file.resize_and_overwrite(kWavHeaderSize + data_size, [&](char* header, std::size_t size) {
    std::memcpy(header, "RIFF", 4);
    put_u32(header + 4, static_cast<std::uint32_t>(36 + data_size));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put_u32(header + 16, 16);
    put_u16(header + 20, 1);  // integer PCM
    put_u16(header + 22, 1);  // one channel
    put_u32(header + 24, sample_rate);
    // Bytes per second, at two bytes a sample; the check above keeps the product within 32 bits.
    put_u32(header + 28, sample_rate * 2);
    put_u16(header + 32, 2);
    put_u16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put_u32(header + 40, static_cast<std::uint32_t>(data_size));
    char* out = header + kWavHeaderSize;
    for (const float sample : mono) {
      put_u16(out, static_cast<std::uint16_t>(to_pcm16(sample)));
      out += 2;
    }
    // The returned count becomes the string's length; the header and two bytes per sample fill it
    // exactly.
    return size;
  });
  return file;
}

}  // namespace sonorix::services
