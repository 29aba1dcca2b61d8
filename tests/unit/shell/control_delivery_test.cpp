// What each request of `sonorix --<word>` does in the running copy: the hotkey's events, the
// tray's events, or the tray's Quit.
#include "shell/control_delivery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recording_sink.h"

namespace sonorix::shell {
namespace {

TEST(ControlDelivery, EachRequestSendsWhatItsKeyOrTrayItemWould) {
  const struct {
    const char* word;
    std::vector<std::string> events;
    std::optional<int> exit_code;
  } cases[] = {
      {"toggle", {"hotkey-pressed null", "hotkey-released null"}, {}},
      {"press", {"hotkey-pressed null"}, {}},
      {"release", {"hotkey-released null"}, {}},
      {"cancel", {"escape-pressed null"}, {}},
      {"settings", {"open-settings null"}, {}},
      {"history", {"open-history null"}, {}},
      {"quit", {}, 0},
  };
  for (const auto& c : cases) {
    const auto request = parse_request_word(c.word);
    ASSERT_TRUE(request) << c.word;
    EXPECT_EQ(request_word(*request), c.word);
    testing::RecordingSink sink;
    std::optional<int> exit_code;
    deliver_control_request(*request, sink, [&](int code) { exit_code = code; });
    EXPECT_EQ(sink.events, c.events) << c.word;
    EXPECT_EQ(exit_code, c.exit_code) << c.word;
  }
  EXPECT_FALSE(parse_request_word("forward"));  // a later start's word, not a request
  EXPECT_FALSE(parse_request_word("Quit"));
}

TEST(ControlDelivery, QuitWithNoOneToAskEndsTheProcessWithZero) {
  testing::RecordingSink sink;
  EXPECT_EXIT(deliver_control_request(ControlRequest::Quit, sink, {}), ::testing::ExitedWithCode(0),
              "");
}

}  // namespace
}  // namespace sonorix::shell
