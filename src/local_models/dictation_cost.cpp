#include "local_models/dictation_cost.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sonorix::local_models {
namespace {

// A whole 11 s dictation (the encoder always processes one 30 s window, so a shorter one costs
// about the same), measured with the portable AVX2 build of whisper.cpp 1.9.1.
struct MeasuredCost {
  std::string_view size_name;
  double on_two_threads;
  double on_four_threads;
};

constexpr std::array<MeasuredCost, 3> kMeasured = {{
    {"tiny", 1.0, 0.9},
    {"base", 2.2, 1.35},
    {"small", 6.5, 4.8},
}};

}  // namespace

std::optional<double> seconds_per_dictation(std::string_view size_name, unsigned threads) {
  const auto measured = std::ranges::find(kMeasured, size_name, &MeasuredCost::size_name);
  if (measured == kMeasured.end()) return std::nullopt;
  // A part that threads share and a part that does not get faster: the two measurements give
  // both (serial + shared / threads).
  const double shared = 4.0 * (measured->on_two_threads - measured->on_four_threads);
  const double serial = measured->on_four_threads - shared / 4.0;
  const double seconds = serial + shared / static_cast<double>(std::max(threads, 1u));
  return std::round(seconds * 10.0) / 10.0;
}

}  // namespace sonorix::local_models
