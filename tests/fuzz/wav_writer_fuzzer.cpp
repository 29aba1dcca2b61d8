// The upload's audio path with random sizes, rates and channel counts: fold to mono, fit the
// upload limit, write the WAV file, then read the file back; header and samples must match.
// Input: 1 byte channel count, 4 bytes sample rate, then the interleaved float samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "services/upload_audio.h"
#include "services/wav_encoding.h"

namespace {

std::uint32_t le32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

std::uint16_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sonorix::services;
  if (size < 5) return 0;
  const auto channels = static_cast<std::uint16_t>(data[0] % 8 + 1);
  std::uint32_t rate = 0;
  std::memcpy(&rate, data + 1, sizeof rate);
  std::vector<float> interleaved((size - 5) / sizeof(float));
  if (!interleaved.empty())
    std::memcpy(interleaved.data(), data + 5, interleaved.size() * sizeof(float));

  std::vector<float> mono = downmix_to_mono(interleaved, channels);
  FUZZ_CHECK(mono.size() == (interleaved.size() + channels - 1) / channels);
  if (channels == 1)
    FUZZ_CHECK(std::equal(mono.begin(), mono.end(), interleaved.begin(),
                          [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }));
  const std::vector<float> expected = mono;

  // Anything a fuzzer can make fits the limit: the samples and the rate pass unchanged.
  const UploadAudio upload = fit_upload_limit(std::move(mono), rate);
  FUZZ_CHECK(upload.sample_rate == rate);
  FUZZ_CHECK(upload.mono.size() == expected.size());

  auto wav = encode_wav(upload.mono, upload.sample_rate);
  // The byte rate field holds twice the sample rate: higher rates are refused, not wrapped.
  FUZZ_CHECK(wav.has_value() == (rate <= 0x7fffffffu));
  if (!wav) return 0;
  const std::string_view file(*wav);
  FUZZ_CHECK(file.size() == kWavHeaderSize + 2 * expected.size());
  FUZZ_CHECK(file.substr(0, 4) == "RIFF" && file.substr(8, 8) == "WAVEfmt ");
  FUZZ_CHECK(le32(file, 4) == file.size() - 8);
  FUZZ_CHECK(le32(file, 16) == 16 && le16(file, 20) == 1 && le16(file, 22) == 1);
  FUZZ_CHECK(le32(file, 24) == rate && le32(file, 28) == rate * 2u);
  FUZZ_CHECK(le16(file, 32) == 2 && le16(file, 34) == 16);
  FUZZ_CHECK(file.substr(36, 4) == "data" && le32(file, 40) == 2 * expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto sample = static_cast<std::int16_t>(le16(file, kWavHeaderSize + 2 * i));
    FUZZ_CHECK(sample == to_pcm16(expected[i]));
  }
  return 0;
}
