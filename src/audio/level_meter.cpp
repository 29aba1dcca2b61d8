/*
 * Computes the loudness values sent for the buffers of a recording or a microphone test.
 */
#include "audio/level_meter.h"

#include <cmath>

namespace sonorix::audio {

float buffer_rms(std::span<const float> samples) {
  float sum = 0.0f;
  for (float sample : samples) sum += sample * sample;
  return std::sqrt(sum / static_cast<float>(samples.size()));
}

float mic_test_level(float rms) {
  // An RMS of 0.04 gives 2.5 * 0.2 = 0.5; from about 0.16 upward the level is 1.
  float level = 2.5f * std::sqrt(rms);
  if (!(level < 1.0f)) return 1.0f;  // also catches NaN
  return level;
}

}  // namespace sonorix::audio
