/*
 * Pins down the two level calculations: the root mean square of a buffer and the 0 to 1 meter
 * value derived from it, including empty and NaN input.
 */
#include "audio/level_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sonorix::audio {
namespace {

TEST(LevelMeter, RmsOfSilenceIsZeroAndOfAFullScaleSquareWaveIsOne) {
  std::vector<float> silence(441, 0.0f);
  EXPECT_EQ(buffer_rms(silence), 0.0f);

  std::vector<float> square(960);
  // Sign flips every 24 samples; each square is 1, so the mean and its root are exactly 1.
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 24) % 2 == 0 ? 1.0f : -1.0f;
  EXPECT_EQ(buffer_rms(square), 1.0f);
}

TEST(LevelMeter, RmsCountsAllChannelsTogether) {
  // Interleaved stereo: left at 0.6, right silent -> sqrt(0.36 / 2).
  std::vector<float> stereo{0.6f, 0.0f, -0.6f, 0.0f};
  EXPECT_FLOAT_EQ(buffer_rms(stereo), std::sqrt(0.18f));
}

// The expected levels equal 2.5 times the square root of the rms, capped at 1: for 0.04 that is
// 2.5 * 0.2 = 0.5. The square root of an rms is the fourth root of the mean square. NaN must come
// out as 1.
TEST(LevelMeter, MicTestLevelGrowsWithTheFourthRootAndClampsAtOne) {
  struct Case {
    float rms;
    float level;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (auto [rms, level] :
       {Case{0.0f, 0.0f}, Case{0.01f, 0.25f}, Case{0.04f, 0.5f}, Case{0.09f, 0.75f},
        Case{0.16f, 1.0f}, Case{0.2f, 1.0f}, Case{4.0f, 1.0f}, Case{nan, 1.0f}})
    EXPECT_FLOAT_EQ(mic_test_level(rms), level) << "rms " << rms;
}

TEST(LevelMeter, AnEmptyBufferShowsAFullTestMeterRatherThanNaN) {
  EXPECT_TRUE(std::isnan(buffer_rms({})));
  EXPECT_EQ(mic_test_level(buffer_rms({})), 1.0f);
}

}  // namespace
}  // namespace sonorix::audio
