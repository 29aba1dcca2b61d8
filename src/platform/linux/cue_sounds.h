#pragma once

#include <pulse/sample.h>

#include <cstdint>
#include <span>

#include "platform/cue_output.h"

namespace sonorix::platform::linux_pulse {

// The format of both cues: decoded from the shipped MP3 files when the program is built.
inline constexpr pa_sample_spec kCueSampleSpec{PA_SAMPLE_S16LE, 48000, 2};

// The cue's samples in kCueSampleSpec, from its first audible sample (the encoder's delay at the
// file's start is cut off at build time).
std::span<const std::uint8_t> cue_samples(Cue cue);

}  // namespace sonorix::platform::linux_pulse
