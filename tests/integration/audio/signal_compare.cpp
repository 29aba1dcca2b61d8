/*
 * Finds a reference signal inside a longer capture and measures how well it was reproduced. The
 * first loud sample of each signal gives a rough offset, and the best dot product near it gives
 * the exact one. The stretch of capture at that offset is then compared with the reference in two
 * ways, by the shape of its loudness over time and by its overall level.
 */
#include "signal_compare.h"

#include <cmath>
#include <vector>

namespace sonorix::audio::testing {
namespace {

std::optional<std::size_t> first_loud(std::span<const float> samples) {
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (std::fabs(samples[i]) > 0.02f) return i;
  return std::nullopt;
}

// Reference samples that fall outside the capture add nothing, so offsets that are negative or run
// past the end can still be scored.
double dot_at(std::span<const float> reference, std::span<const float> capture,
              std::ptrdiff_t offset) {
  double sum = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    auto j = offset + static_cast<std::ptrdiff_t>(i);
    if (j >= 0 && j < static_cast<std::ptrdiff_t>(capture.size()))
      sum += double(reference[i]) * capture[static_cast<std::size_t>(j)];
  }
  return sum;
}

std::vector<double> envelope(std::span<const float> samples, std::size_t block) {
  std::vector<double> out;
  // A last block that is not full is left out: 1000 samples in blocks of 441 give two values.
  for (std::size_t start = 0; start + block <= samples.size(); start += block) {
    double sum = 0;
    for (std::size_t i = start; i < start + block; ++i) sum += double(samples[i]) * samples[i];
    out.push_back(std::sqrt(sum / double(block)));
  }
  return out;
}

// Expects two vectors of equal length. match_signal ensures this by cutting the aligned stretch to
// the reference's size.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double mean_a = 0, mean_b = 0;
  for (std::size_t i = 0; i < a.size(); ++i) mean_a += a[i], mean_b += b[i];
  mean_a /= double(a.size());
  mean_b /= double(b.size());
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - mean_a) * (b[i] - mean_b);
    aa += (a[i] - mean_a) * (a[i] - mean_a);
    bb += (b[i] - mean_b) * (b[i] - mean_b);
  }
  return ab / std::sqrt(aa * bb);
}

double rms(std::span<const float> samples) {
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  return std::sqrt(sum / double(samples.size()));
}

}  // namespace

std::optional<Match> match_signal(std::span<const float> reference, std::span<const float> capture,
                                  std::size_t block) {
  auto ref_start = first_loud(reference);
  auto cap_start = first_loud(capture);
  if (!ref_start || !cap_start) return std::nullopt;
  // Coarse alignment on the onset, refined by cross-correlation nearby.
  auto guess = static_cast<std::ptrdiff_t>(*cap_start) - static_cast<std::ptrdiff_t>(*ref_start);
  Match match;
  double best = -1e300;
  // Tries 513 offsets. With onsets at 5000 in the capture and 100 in the reference the guess is
  // 4900, and the search runs from 4644 to 5156.
  for (std::ptrdiff_t offset = guess - 256; offset <= guess + 256; ++offset) {
    double score = dot_at(reference, capture, offset);
    if (score > best) best = score, match.offset = offset;
  }
  // The whole reference must lie within the capture. This check also keeps the subspan below in
  // range.
  if (match.offset < 0 ||
      static_cast<std::size_t>(match.offset) + reference.size() > capture.size())
    return std::nullopt;
  auto aligned = capture.subspan(static_cast<std::size_t>(match.offset), reference.size());
  match.envelope_correlation = correlation(envelope(reference, block), envelope(aligned, block));
  // A factor of 20 because these are amplitudes: a capture at half the level gives about -6 dB.
  match.level_difference_db = 20 * std::log10(rms(aligned) / rms(reference));
  return match;
}

}  // namespace sonorix::audio::testing
