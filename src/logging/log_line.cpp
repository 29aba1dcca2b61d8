/*
 * Builds a log line as text and counts the characters of UTF-8 text, keeping no state between
 * calls.
 */
#include "logging/log_line.h"

#include <cstdio>

namespace sonorix::logging {
namespace {

const char* severity_word(Severity severity) {
  switch (severity) {
    case Severity::Info:
      return "INFO";
    case Severity::Warning:
      return "WARN";
    case Severity::Error:
      break;
  }
  return "ERROR";
}

std::string timestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Rounding down, not toward zero, keeps the time of day non-negative before 1970: -1 ms becomes
  // 1969-12-31 at 23:59:59.999.
  const auto millis = floor<milliseconds>(time);
  const auto day = floor<days>(millis);
  const year_month_day date{day};
  const hh_mm_ss clock{millis - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()),
                int(clock.subseconds().count()));
  return text;
}

}  // namespace

std::string format_log_line(std::chrono::system_clock::time_point time, Severity severity,
                            std::string_view message) {
  std::string line = timestamp(time);
  line += ' ';
  line += severity_word(severity);
  // With an empty message the trimming below removes this space too, so the line ends right after
  // the severity word.
  line += ' ';
  for (const char c : message) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
    // characters.
    const auto byte = static_cast<unsigned char>(c);
    line += byte < 0x20 || byte == 0x7F ? ' ' : c;
  }
  while (line.ends_with(' ')) line.pop_back();
  line += '\n';
  return line;
}

std::size_t character_count(std::string_view utf8) {
  std::size_t count = 0;
  // Bytes of the form 10xxxxxx continue a character and are skipped: "é" is C3 A9, and only C3
  // counts.
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace sonorix::logging
