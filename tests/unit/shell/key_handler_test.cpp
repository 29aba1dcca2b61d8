/*
 * Feeds single key events to handle_key and compares everything the sink received with the
 * expected list. Each case carries the dictation binding in force, which may be absent, so the
 * table also covers a changed or missing hotkey. An empty list means that the key must send
 * nothing at all.
 */
#include "shell/key_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "recording_sink.h"

namespace sonorix::shell {
namespace {

using platform::Key;
using platform::KeyBinding;
using platform::KeyState;
using testing::RecordingSink;

constexpr KeyBinding kCtrlSpace{platform::kControl, Key::Space};
constexpr KeyBinding kCtrlAltD{platform::kControl | platform::kAlt, platform::letter_key('d')};

struct KeyCase {
  KeyBinding binding;
  KeyState state;
  std::vector<std::string> events;
  // Last and with a default, so that only rows about another binding, or none, need to name it.
  std::optional<KeyBinding> dictation = kCtrlSpace;
};

// The leading colons pick GoogleTest's namespace, as plain testing here means the project's own.
class KeyHandlerTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyHandlerTest, SendsTheEventsOfTheBindingInForce) {
  RecordingSink sink;
  handle_key(GetParam().binding, GetParam().state, GetParam().dictation, sink);
  EXPECT_EQ(sink.events, GetParam().events);
}

// Modifiers must match exactly: with Ctrl+Space in force, neither Space nor Ctrl+Shift+Space sends
// anything. Plain Escape works even without a dictation binding, but only when pressed.
INSTANTIATE_TEST_SUITE_P(
    Bindings, KeyHandlerTest,
    ::testing::Values(
        KeyCase{kCtrlSpace, KeyState::Pressed, {"hotkey-pressed null"}},
        KeyCase{kCtrlSpace, KeyState::Released, {"hotkey-released null"}},
        KeyCase{kCtrlAltD, KeyState::Pressed, {"hotkey-pressed null"}, kCtrlAltD},
        KeyCase{kCtrlAltD, KeyState::Released, {"hotkey-released null"}, kCtrlAltD},
        // After a change the old combination means nothing, nor does anything while none is held.
        KeyCase{kCtrlSpace, KeyState::Pressed, {}, kCtrlAltD},
        KeyCase{kCtrlSpace, KeyState::Pressed, {}, std::nullopt},
        KeyCase{{platform::kNoModifier, Key::Escape},
                KeyState::Pressed,
                {"escape-pressed null"},
                std::nullopt},
        KeyCase{{platform::kNoModifier, Key::Escape}, KeyState::Pressed, {"escape-pressed null"}},
        KeyCase{{platform::kNoModifier, Key::Escape}, KeyState::Released, {}},
        KeyCase{{platform::kControl | platform::kShift, Key::Space}, KeyState::Pressed, {}},
        KeyCase{{platform::kNoModifier, Key::Space}, KeyState::Pressed, {}},
        KeyCase{{platform::kControl, Key::Escape}, KeyState::Pressed, {}}));

// An exception from the sink must not leave handle_key, on the press or on the release.
TEST(KeyHandler, AFailingSendIsIgnored) {
  testing::ThrowingSink sink;
  EXPECT_NO_THROW(handle_key(kCtrlSpace, KeyState::Pressed, kCtrlSpace, sink));
  EXPECT_NO_THROW(handle_key(kCtrlSpace, KeyState::Released, kCtrlSpace, sink));
}

}  // namespace
}  // namespace sonorix::shell
