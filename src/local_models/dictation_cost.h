#pragma once

#include <optional>
#include <string_view>

namespace sonorix::local_models {

// Seconds a short dictation takes with a model of this size ("tiny", "base", "small") on this
// many threads: the measured cost on two and four threads, carried to other counts at the
// share of the work that more threads speed up, as those two show. None for a size without a
// measurement.
std::optional<double> seconds_per_dictation(std::string_view size_name, unsigned threads);

}  // namespace sonorix::local_models
