#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace sonorix::logging {

enum class Severity { Info, Warning, Error };

// One line of the log: "2026-12-19T21:30:01.123Z INFO message\n", the time in UTC to the
// millisecond. Line breaks and other control characters in the message become spaces, so one
// event is always one line.
std::string format_log_line(std::chrono::system_clock::time_point time, Severity severity,
                            std::string_view message);

// How many characters (code points) a UTF-8 text holds: what the log says instead of the text.
std::size_t character_count(std::string_view utf8);

}  // namespace sonorix::logging
