#include "logging/log_line.h"

#include <gtest/gtest.h>

#include <chrono>

namespace sonorix::logging {
namespace {

using namespace std::chrono;

// 2026-12-19 21:30:01.123 UTC
const system_clock::time_point kTime =
    sys_days{year{2026} / December / 19} + hours{21} + minutes{30} + seconds{1} + milliseconds{123};

TEST(LogLine, OneLineWithTheUtcTimeToTheMillisecondAndTheSeverity) {
  struct Case {
    system_clock::time_point time;
    Severity severity;
    std::string message;
    std::string line;
  };
  const Case cases[] = {
      {kTime, Severity::Info, "Recording: started",
       "2026-12-19T21:30:01.123Z INFO Recording: started\n"},
      {kTime, Severity::Warning, "w", "2026-12-19T21:30:01.123Z WARN w\n"},
      {kTime, Severity::Error, "e", "2026-12-19T21:30:01.123Z ERROR e\n"},
      // Leading zeros, the first millisecond of a year.
      {sys_days{year{2027} / January / 2} + milliseconds{7}, Severity::Info, "x",
       "2027-01-02T00:00:00.007Z INFO x\n"},
      // An error body with its own line breaks and tabs stays one line; the ending is trimmed.
      {kTime, Severity::Error, "API Error: {\n\t\"error\": 1\n}\n",
       "2026-12-19T21:30:01.123Z ERROR API Error: {  \"error\": 1 }\n"},
      // UTF-8 passes whole.
      {kTime, Severity::Info, "Recording: started from \"Mikrofon – Küche\"",
       "2026-12-19T21:30:01.123Z INFO Recording: started from \"Mikrofon – Küche\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_log_line(c.time, c.severity, c.message), c.line);
}

TEST(LogLine, CountsCharactersNotBytes) {
  EXPECT_EQ(character_count(""), 0u);
  EXPECT_EQ(character_count("hello"), 5u);
  EXPECT_EQ(character_count("Grüße, 世界 😀"), 11u);
}

}  // namespace
}  // namespace sonorix::logging
