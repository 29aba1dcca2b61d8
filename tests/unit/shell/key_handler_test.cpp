#include "shell/key_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_sink.h"

namespace sonorix::shell {
namespace {

using platform::Key;
using platform::KeyBinding;
using platform::KeyState;
using testing::RecordingSink;

struct KeyCase {
  KeyBinding binding;
  KeyState state;
  std::vector<std::string> events;
};

class KeyHandlerTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyHandlerTest, SendsTheBindingsEventOnPressOnly) {
  RecordingSink sink;
  handle_key(GetParam().binding, GetParam().state, sink);
  EXPECT_EQ(sink.events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Bindings, KeyHandlerTest,
    ::testing::Values(
        KeyCase{{platform::kControl, Key::Space}, KeyState::Pressed, {"hotkey-pressed null"}},
        KeyCase{{platform::kControl, Key::Space}, KeyState::Released, {}},
        KeyCase{{platform::kNoModifier, Key::Escape}, KeyState::Pressed, {"escape-pressed null"}},
        KeyCase{{platform::kNoModifier, Key::Escape}, KeyState::Released, {}},
        KeyCase{{platform::kControl | platform::kShift, Key::Space}, KeyState::Pressed, {}},
        KeyCase{{platform::kNoModifier, Key::Space}, KeyState::Pressed, {}},
        KeyCase{{platform::kControl, Key::Escape}, KeyState::Pressed, {}}));

TEST(KeyHandler, AFailingSendIsIgnored) {
  testing::ThrowingSink sink;
  EXPECT_NO_THROW(handle_key({platform::kControl, Key::Space}, KeyState::Pressed, sink));
}

}  // namespace
}  // namespace sonorix::shell
