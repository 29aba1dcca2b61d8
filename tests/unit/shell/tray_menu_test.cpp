/*
 * Checks the tray menu's items and the two functions that turn tray input into events. One maps a
 * menu id to an event or an exit request, the other opens the settings for a left button release.
 * Both take the sink as a pointer that may be null, and tables pair each input with its expected
 * outcome.
 */
#include "shell/tray_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "recording_sink.h"

namespace sonorix::shell {
namespace {

using platform::ButtonState;
using platform::MouseButton;
using platform::TrayIconEvent;
using testing::RecordingSink;

TEST(TrayMenu, HasTheFourItemsInOrder) {
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& item : tray_menu_items()) {
    EXPECT_TRUE(item.enabled);
    seen.emplace_back(item.id, item.label);
  }
  EXPECT_THAT(seen, ::testing::ElementsAre(
                        std::pair{"settings", "Settings"}, std::pair{"history", "History"},
                        std::pair{"toggle_polish", "Toggle Polish ✨"}, std::pair{"quit", "Quit"}));
}

struct MenuCase {
  std::string id;
  std::vector<std::string> events;
  // Empty means that no exit was requested, which is not the same as an exit with code 0.
  std::optional<int> exit_code;
};

class MenuHandlerTest : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuHandlerTest, SendsItsEventOrAsksToExit) {
  RecordingSink sink;
  std::optional<int> exit_code;
  handle_menu_item(GetParam().id, &sink, [&](int code) { exit_code = code; });
  EXPECT_EQ(sink.events, GetParam().events);
  EXPECT_EQ(exit_code, GetParam().exit_code);
}

// Ids are matched exactly, case included: "quit" asks for exit code 0, while "Quit" sends nothing
// and asks for nothing.
INSTANTIATE_TEST_SUITE_P(Items, MenuHandlerTest,
                         ::testing::Values(MenuCase{"settings", {"open-settings null"}, {}},
                                           MenuCase{"history", {"open-history null"}, {}},
                                           MenuCase{"toggle_polish", {"toggle-polish null"}, {}},
                                           MenuCase{"quit", {}, 0}, MenuCase{"Quit", {}, {}},
                                           MenuCase{"", {}, {}}));

TEST(MenuHandler, QuitWorksWithoutAnEventSinkAndFailedSendsAreIgnored) {
  std::optional<int> exit_code;
  handle_menu_item("quit", nullptr, [&](int code) { exit_code = code; });
  EXPECT_EQ(exit_code, 0);
  testing::ThrowingSink sink;
  // The exception thrown by emit must not leave the handler. The exit callback can be empty
  // because "settings" does not use it.
  EXPECT_NO_THROW(handle_menu_item("settings", &sink, {}));
}

TEST(MenuHandler, QuitWithNoOneToAskEndsTheProcessWithZero) {
  // With an empty callback the handler ends the process itself. EXPECT_EXIT runs the call in a
  // child process, so the test program carries on.
  EXPECT_EXIT(handle_menu_item("quit", nullptr, {}), ::testing::ExitedWithCode(0), "");
}

struct IconCase {
  TrayIconEvent event;
  bool opens_settings;
};

class IconHandlerTest : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconHandlerTest, OnlyALeftButtonReleaseOpensTheSettings) {
  RecordingSink sink;
  handle_tray_icon_event(GetParam().event, &sink);
  EXPECT_EQ(sink.events, GetParam().opens_settings ? std::vector<std::string>{"open-settings null"}
                                                   : std::vector<std::string>{});
}

using Kind = TrayIconEvent::Kind;
// Each false row differs from the first in one part only: the button state, the button or the
// kind. Enter, Move and Leave carry Left and Up too, so a handler that ignored the kind would fail
// on them.
INSTANTIATE_TEST_SUITE_P(
    Events, IconHandlerTest,
    ::testing::Values(IconCase{{Kind::Click, MouseButton::Left, ButtonState::Up}, true},
                      IconCase{{Kind::Click, MouseButton::Left, ButtonState::Down}, false},
                      IconCase{{Kind::Click, MouseButton::Right, ButtonState::Up}, false},
                      IconCase{{Kind::Click, MouseButton::Middle, ButtonState::Up}, false},
                      IconCase{{Kind::DoubleClick, MouseButton::Left, ButtonState::Up}, false},
                      IconCase{{Kind::Enter, MouseButton::Left, ButtonState::Up}, false},
                      IconCase{{Kind::Move, MouseButton::Left, ButtonState::Up}, false},
                      IconCase{{Kind::Leave, MouseButton::Left, ButtonState::Up}, false}));

TEST(IconHandler, WithoutAnEventSinkNothingHappens) {
  EXPECT_NO_THROW(
      handle_tray_icon_event({Kind::Click, MouseButton::Left, ButtonState::Up}, nullptr));
}

}  // namespace
}  // namespace sonorix::shell
