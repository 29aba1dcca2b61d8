// The options Sonorix takes: none to run, one control request for the running copy, or one of
// the answers printed at once.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace sonorix::app {
namespace {

using shell::ControlRequest;

// The views must outlive the call; the callers here pass string literals. With automation_allowed
// left at false, --automation has to be refused like any unknown option.
std::expected<CommandLine, std::string> parse(std::vector<std::string_view> args,
                                              bool automation_allowed = false) {
  return parse_command_line(args, automation_allowed);
}

// Each row expects a control request, an answer or neither, never both. The empty first row is a
// plain start: both optionals stay empty and no error is returned.
TEST(CommandLine, ReadsEachOption) {
  const struct {
    std::vector<std::string_view> args;
    std::optional<ControlRequest> control;
    std::optional<Answer> answer;
  } cases[] = {
      {{}, {}, {}},
      {{"--toggle"}, ControlRequest::Toggle, {}},
      {{"--press"}, ControlRequest::Press, {}},
      {{"--release"}, ControlRequest::Release, {}},
      {{"--cancel"}, ControlRequest::Cancel, {}},
      {{"--settings"}, ControlRequest::Settings, {}},
      {{"--history"}, ControlRequest::History, {}},
      {{"--quit"}, ControlRequest::Quit, {}},
      {{"--help"}, {}, Answer::Help},
      {{"--version"}, {}, Answer::Version},
  };
  for (const auto& c : cases) {
    // The first row has no arguments, so args[0] may be read only after the empty check.
    const std::string what = c.args.empty() ? "(none)" : std::string(c.args[0]);
    auto line = parse(c.args);
    ASSERT_TRUE(line) << what << ": " << line.error();
    EXPECT_EQ(line->control, c.control) << what;
    EXPECT_EQ(line->answer, c.answer) << what;
    EXPECT_FALSE(line->automation) << what;
    // For Toggle the word must be "toggle", and the usage must hold "  --toggle ". The spaces
    // around it make sure a longer option that merely contains the name does not count.
    if (c.control) {
      // The request's word on the single-instance channel is the option without its dashes.
      EXPECT_EQ("--" + std::string(shell::request_word(*c.control)), what);
      // Every option is in the usage.
      EXPECT_NE(std::string_view(kUsage).find("  " + what + " "), std::string_view::npos) << what;
    }
  }
  // The block above runs only for rows with a control request, so the two answers need their own
  // look at the usage.
  for (const char* answer : {"--help", "--version"})
    EXPECT_NE(std::string_view(kUsage).find(std::string("  ") + answer + " "),
              std::string_view::npos)
        << answer;
}

// Names match exactly, in case and in both dashes, and even a repeated option is one too many. An
// unknown name outranks the count: "--help --nonsense" reports the unknown option, not "give one
// option at a time".
TEST(CommandLine, RefusesWhatItDoesNotKnow) {
  const std::pair<std::vector<std::string_view>, const char*> cases[] = {
      {{"--paste"}, "unknown option \"--paste\""},
      {{"toggle"}, "unknown option \"toggle\""},
      {{"-toggle"}, "unknown option \"-toggle\""},
      {{"-h"}, "unknown option \"-h\""},
      {{"--Help"}, "unknown option \"--Help\""},
      {{"--forward"}, "unknown option \"--forward\""},
      {{"--"}, "unknown option \"--\""},
      {{"--press", "--release"}, "give one option at a time"},
      {{"--help", "--version"}, "give one option at a time"},
      {{"--quit", "--help"}, "give one option at a time"},
      {{"--settings", "--settings"}, "give one option at a time"},
      {{"--help", "--nonsense"}, "unknown option \"--nonsense\""},
      {{"--automation"}, "unknown option \"--automation\""},
  };
  for (const auto& [args, error] : cases) {
    auto line = parse(args);
    ASSERT_FALSE(line) << error;
    EXPECT_EQ(line.error(), error);
  }
}

TEST(CommandLine, TestBuildsAlsoTakeAutomationAlone) {
  auto line = parse({"--automation"}, true);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->automation);
  EXPECT_FALSE(line->control);
  EXPECT_FALSE(line->answer);
  // Both orders are tried, and each mix must give automation's own message instead of the general
  // one about one option at a time.
  for (const std::vector<std::string_view>& mixed :
       {std::vector<std::string_view>{"--automation", "--press"},
        {"--quit", "--automation"},
        {"--automation", "--version"}}) {
    auto refused = parse(mixed, true);
    ASSERT_FALSE(refused) << mixed[0] << " " << mixed[1];
    EXPECT_EQ(refused.error(), "--automation starts the app: it takes no other option");
  }
}

}  // namespace
}  // namespace sonorix::app
