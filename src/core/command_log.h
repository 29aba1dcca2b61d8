#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/arg_decoder.h"

namespace sonorix::core {

// The log line of a failed command: its name, how long it ran and its error text, with the
// values of the arguments that carry a key ("apiKey", "key") or the user's text ("text") hidden
// wherever the error text repeats them (see logging::redact; values under four characters are
// too short to tell from ordinary words).
std::string command_failure_line(std::string_view command, const CommandPayload& payload,
                                 std::string_view error, std::chrono::milliseconds elapsed);

}  // namespace sonorix::core
