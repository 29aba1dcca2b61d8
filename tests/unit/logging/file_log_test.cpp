#include "logging/file_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "logging/line_tap.h"
#include "logging/log.h"

namespace sonorix::logging {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class FileLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("sonorix-file-log-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    file = folder / "sonorix" / "sonorix.log";
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
  fs::path file;
};

TEST_F(FileLogTest, EveryLineGoesToTheFileAndTheSameLineToStandardError) {
  ::testing::internal::CaptureStderr();
  {
    auto log = FileLog::open(file);
    ASSERT_NE(log, nullptr);
    info("Recording: started");
    error("process_audio failed after 3 ms: Request failed: network error: refused");
    log->flush();
  }
  const std::string standard_error = ::testing::internal::GetCapturedStderr();
  const std::string written = read(file);
  EXPECT_EQ(written, standard_error);
  EXPECT_THAT(lines_of(written),
              ElementsAre(MatchesRegex("[0-9-]+T[0-9:.]+Z INFO Recording: started"),
                          MatchesRegex("[0-9-]+T[0-9:.]+Z ERROR process_audio failed after 3 ms: "
                                       "Request failed: network error: refused")));
}

// Capture threads and task workers log at once: every line arrives whole, exactly once.
TEST_F(FileLogTest, LinesFromManyThreadsArriveWholeAndOnce) {
  constexpr int kThreads = 8;
  constexpr int kLines = 500;
  ::testing::internal::CaptureStderr();
  {
    auto log = FileLog::open(file);
    ASSERT_NE(log, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t] {
        for (int n = 0; n < kLines; ++n)
          info("thread " + std::to_string(t) + " line " + std::to_string(n) + " " +
               std::string(40, 'x'));
      });
    for (auto& thread : threads) thread.join();
  }  // the lines still waiting are written before the log ends
  ::testing::internal::GetCapturedStderr();

  const std::regex shape(R"([0-9-]+T[0-9:.]+Z INFO thread (\d+) line (\d+) x{40})");
  std::set<std::pair<int, int>> seen;
  for (const auto& line : lines_of(read(file))) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
    EXPECT_TRUE(seen.insert({std::stoi(match[1]), std::stoi(match[2])}).second) << line;
  }
  EXPECT_EQ(seen.size(), std::size_t{kThreads * kLines});
}

// A folder that cannot be written leaves the log on standard error, with one line that says so.
TEST_F(FileLogTest, AnUnwritableFolderMeansStandardErrorOnlyAndOneLineSayingSo) {
  fs::create_directories(folder);
  std::ofstream(folder / "sonorix") << "a file where the folder should be\n";
  const LineTap tap;
  ::testing::internal::CaptureStderr();
  auto log = FileLog::open(file);
  info("Recording: started");
  const std::string standard_error = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(log, nullptr);
  EXPECT_THAT(tap.messages(),
              ElementsAre(MatchesRegex("The log file .*sonorix.log cannot be written \\(.+\\); "
                                       "the log goes to standard error only\\."),
                          "Recording: started"));
  EXPECT_THAT(lines_of(standard_error),
              ElementsAre(MatchesRegex(".*WARN The log file .* standard error only\\."),
                          MatchesRegex(".*INFO Recording: started")));
}

TEST_F(FileLogTest, AfterTheLogEndsLinesGoToStandardErrorOnly) {
  {
    auto log = FileLog::open(file);
    ASSERT_NE(log, nullptr);
    info("while open");
  }
  ::testing::internal::CaptureStderr();
  info("after");
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), MatchesRegex(".*INFO after\n"));
  EXPECT_THAT(lines_of(read(file)), ElementsAre(MatchesRegex(".*INFO while open")));
}

}  // namespace
}  // namespace sonorix::logging
