/*
 * Checks the path from float samples to an uploadable WAV: conversion to 16-bit values, mixing to
 * one channel, the file's bytes, the silence test and the upload size limit. Expected values are
 * mostly exact, and tolerances appear only where logarithms or resampling come in. The two limit
 * tests sit one sample apart, so they pin the exact point at which resampling starts.
 */
#include "services/upload_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "services/wav_encoding.h"

namespace sonorix::services {
namespace {

TEST(WavEncoding, SampleConversion) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The values fit scaling by 32767, cutting toward zero and then clamping: 0.5 gives 16383.5 and
  // so 16383, while -1.5 gives -49150.5 and stops at -32768. That is why -1.0 ends at -32767, one
  // above the lowest value. NaN becomes 0.
  const std::pair<float, std::int16_t> cases[] = {
      {1.0f, 32767},     {-1.0f, -32767}, {1.5f, 32767},  {-1.5f, -32768},
      {0.99999f, 32766}, {0.0f, 0},       {-0.00001f, 0}, {kNan, 0},
      {kInf, 32767},     {-kInf, -32768}, {0.5f, 16383},  {-0.5f, -16383},
  };
  for (const auto& [sample, expected] : cases) EXPECT_EQ(to_pcm16(sample), expected) << sample;
}

TEST(WavEncoding, Downmix) {
  struct Case {
    std::vector<float> samples;
    std::uint16_t channels;
    std::vector<float> expected;
  };
  // In the three-channel case the seventh sample starts a frame that is never completed. It is
  // still divided by 3, giving 0.2, as if the absent channels were silent. A channel count of 0
  // leaves the samples as they are, like 1.
  const Case cases[] = {
      {{0.5f, -0.5f, 1.0f, 1.0f}, 2, {0.0f, 1.0f}},
      {{0.3f, 0.6f, 0.9f, 3.0f, 0.0f, 0.0f, 0.6f},
       3,
       {(0.3f + 0.6f + 0.9f) / 3.0f, 1.0f, 0.6f / 3.0f}},
      {{0.25f, -0.75f, 0.5f}, 1, {0.25f, -0.75f, 0.5f}},
      {{0.25f, -0.75f}, 0, {0.25f, -0.75f}},
      {{}, 2, {}},
  };
  // This compares floats exactly, so the expected values above are written as the same sums and
  // divisions instead of rounded decimals.
  for (const Case& c : cases) EXPECT_EQ(downmix_to_mono(c.samples, c.channels), c.expected);
}

TEST(WavEncoding, FileIsHeaderPlusSamples) {
  const std::vector<float> mono = {0.0f, 1.0f, -1.5f};
  const auto wav = encode_wav(mono, 48000);
  ASSERT_TRUE(wav.has_value());
  // The explicit length is needed because the text holds zero bytes, and without it the string
  // would end at the first one.
  const std::string expected_header(
      "RIFF\x2a\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\xbb\0\0"
      "\0\x77\x01\0\x02\0\x10\0data\x06\0\0\0",
      44);
  EXPECT_EQ(wav->substr(0, 44), expected_header);
  // Three samples take two bytes each, low byte first: 0, 32767 and the clamped -32768.
  EXPECT_EQ(wav->substr(44), std::string("\0\0\xff\x7f\0\x80", 6));
  EXPECT_EQ(encode_wav({}, 44100)->size(), 44u);
}

std::vector<float> alternating(std::size_t count, float amplitude) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = (i % 2 == 0) ? amplitude : -amplitude;
  return samples;
}

TEST(UploadAudio, SilenceThresholdSitsAtMinus60Dbfs) {
  EXPECT_TRUE(is_silent(alternating(48000, 0.0009f)));   // -60.9 dBFS
  EXPECT_FALSE(is_silent(alternating(48000, 0.0011f)));  // -59.2 dBFS
  EXPECT_TRUE(is_silent(std::vector<float>(1000, 0.0f)));
  EXPECT_NEAR(rms_dbfs(alternating(10, 0.5f)), -6.02, 0.01);
}

TEST(UploadAudio, WithinTheLimitTheSamplesStayAsRecorded) {
  // 44 + 2 × 12,499,978 is exactly 25,000,000 bytes.
  const std::vector<float> largest(12'499'978, 0.25f);
  const UploadAudio kept = fit_upload_limit(largest, 44100);
  EXPECT_EQ(kept.sample_rate, 44100u);
  EXPECT_EQ(kept.mono, largest);
}

TEST(UploadAudio, AboveTheLimitResamplesTo16kHzKeepingTheSignal) {
  constexpr std::uint32_t kRate = 48000;
  // One sample more than the largest recording that fits: 44 + 2 × 12,499,979 = 25,000,002 bytes.
  std::vector<float> tone(12'499'979);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / kRate));
  // Measured now because the samples are moved away in the next call.
  const double level = rms_dbfs(tone);

  const UploadAudio reduced = fit_upload_limit(std::move(tone), kRate);
  EXPECT_EQ(reduced.sample_rate, 16000u);
  // 48000 / 16000 is 3, so about 4,166,660 samples remain; the margin of 2 allows for rounding at
  // the ends.
  EXPECT_NEAR(static_cast<double>(reduced.mono.size()), 12'499'979.0 / 3.0, 2.0);
  EXPECT_LE(kWavHeaderSize + 2 * reduced.mono.size(), kUploadLimitBytes);
  // A 440 Hz tone lies far below 8000 Hz, the highest frequency a 16 kHz rate can carry, so its
  // level should survive.
  EXPECT_NEAR(rms_dbfs(reduced.mono), level, 0.1);
}

}  // namespace
}  // namespace sonorix::services
