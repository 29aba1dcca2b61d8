#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace sonorix::audio::testing {

// How closely a capture reproduces a reference signal it contains somewhere.
struct Match {
  std::ptrdiff_t offset = 0;        // where the reference starts in the capture
  double envelope_correlation = 0;  // Pearson correlation of 10 ms RMS envelopes
  double level_difference_db = 0;   // capture RMS over reference RMS, in dB
};

// Empty when the reference cannot be found in the capture. `block` is the envelope block size
// in samples (10 ms).
std::optional<Match> match_signal(std::span<const float> reference, std::span<const float> capture,
                                  std::size_t block);

}  // namespace sonorix::audio::testing
