// The options Sonorix takes: none to run, one control request for the running copy.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace sonorix::app {
namespace {

using shell::ControlRequest;

std::expected<CommandLine, std::string> parse(std::vector<std::string_view> args,
                                              bool automation_allowed = false) {
  return parse_command_line(args, automation_allowed);
}

TEST(CommandLine, ReadsEachControlRequest) {
  const std::pair<const char*, ControlRequest> cases[] = {
      {"--toggle", ControlRequest::Toggle},
      {"--press", ControlRequest::Press},
      {"--release", ControlRequest::Release},
      {"--cancel", ControlRequest::Cancel},
  };
  for (const auto& [option, request] : cases) {
    auto line = parse({option});
    ASSERT_TRUE(line) << option;
    EXPECT_EQ(line->control, request);
    EXPECT_FALSE(line->automation);
    EXPECT_EQ(shell::parse_request_word(shell::request_word(request)), request);
  }
  auto run = parse({});
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->control);
}

TEST(CommandLine, RefusesWhatItDoesNotKnow) {
  const std::pair<std::vector<std::string_view>, const char*> cases[] = {
      {{"--paste"}, "unknown option \"--paste\""},
      {{"toggle"}, "unknown option \"toggle\""},
      {{"-toggle"}, "unknown option \"-toggle\""},
      {{"--"}, "unknown option \"--\""},
      {{"--press", "--release"}, "give one of --toggle, --press, --release, --cancel"},
      {{"--automation"}, "unknown option \"--automation\""},
  };
  for (const auto& [args, error] : cases) {
    auto line = parse(args);
    ASSERT_FALSE(line) << error;
    EXPECT_EQ(line.error(), error);
  }
}

TEST(CommandLine, TestBuildsAlsoTakeAutomation) {
  auto line = parse({"--automation"}, true);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->automation);
  EXPECT_FALSE(line->control);
  auto mixed = parse({"--automation", "--press"}, true);
  ASSERT_FALSE(mixed);
  EXPECT_EQ(mixed.error(), "--automation starts the app: it takes no control option");
}

}  // namespace
}  // namespace sonorix::app
