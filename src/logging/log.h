#pragma once

#include <string_view>

#include "logging/log_line.h"

namespace sonorix::logging {

// Writes one line with the time and severity to standard error and, while a FileLog is open, to
// the log file. Any thread; never waits for the disk. Messages never hold a key or the user's
// text: callers log lengths and names instead, and pass any text that comes from outside
// (error bodies) through redact().
void log(Severity severity, std::string_view message);

inline void info(std::string_view message) { log(Severity::Info, message); }
inline void warning(std::string_view message) { log(Severity::Warning, message); }
inline void error(std::string_view message) { log(Severity::Error, message); }

}  // namespace sonorix::logging
