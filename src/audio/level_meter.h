#pragma once

#include <span>

namespace sonorix::audio {

// Root mean square of one buffer, all channels together, in single precision. This is the value
// the recording meter sends.
float buffer_rms(std::span<const float> samples);

// The microphone test's display level: 2.5 times the square root of the RMS, clamped to 1
// (and 1 for a value that is not a number).
float mic_test_level(float rms);

}  // namespace sonorix::audio
