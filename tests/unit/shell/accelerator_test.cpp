// The text form of key bindings and the rules for the dictation hotkey.
#include <gtest/gtest.h>

#include "platform/key_binding_text.h"
#include "shell/dictation_hotkey_rules.h"

namespace sonorix::shell {
namespace {

using platform::accelerator_text;
using platform::Key;
using platform::KeyBinding;
using platform::parse_accelerator;

// Case, spaces, aliases and the order of the parts don't matter when reading, and a modifier given
// twice counts once. The text written back always has the order Ctrl, Shift, Alt, Super, then the
// key, so "D+Ctrl+Alt" returns as "Ctrl+Alt+D".
TEST(Accelerator, ReadsAnySpellingAndRepliesWithTheCanonicalOne) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ctrl+space", "Ctrl+Space"},
      {"Control+Alt+d", "Ctrl+Alt+D"},
      {" super + F12 ", "Super+F12"},
      {"D+Ctrl+Alt", "Ctrl+Alt+D"},
      {"alt+shift+ctrl+super+7", "Ctrl+Shift+Alt+Super+7"},
      {"CTRL+ctrl+a", "Ctrl+A"},
      {"Win+PgUp", "Super+PageUp"},
      {"Meta+ArrowLeft", "Super+Left"},
      {"ctrl+Return", "Ctrl+Enter"},
      {"alt+del", "Alt+Delete"},
      {"esc", "Escape"},
      {"f1", "F1"},
      {"Shift+F24", "Shift+F24"},
      {"print", "PrintScreen"},
  };
  for (const auto& [text, canonical] : cases) {
    auto binding = parse_accelerator(text);
    // ASSERT and not EXPECT, since the next line dereferences the binding.
    ASSERT_TRUE(binding.has_value()) << text << ": " << binding.error();
    EXPECT_EQ(accelerator_text(*binding), canonical) << text;
  }
}

// The messages quote the input as it was typed, and the unknown part as well where there is one.
// Function keys end at F24 and take no leading zero, so both F25 and F01 are unknown keys.
TEST(Accelerator, ExplainsWhatItCannotRead) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "The hotkey is empty"},
      {"  ", "The hotkey is empty"},
      {"Ctrl+", "\"Ctrl+\" is not a hotkey"},
      {"+D", "\"+D\" is not a hotkey"},
      {"Ctrl+Shift", "\"Ctrl+Shift\" has no key besides the modifiers"},
      {"Ctrl+A+B", "\"Ctrl+A+B\" has more than one key"},
      {"Ctrl+F25", "Unknown key \"F25\" in \"Ctrl+F25\""},
      {"Ctrl+F01", "Unknown key \"F01\" in \"Ctrl+F01\""},
      {"Hyper+A", "Unknown key \"Hyper\" in \"Hyper+A\""},
      {"Ctrl+Alt+Dee", "Unknown key \"Dee\" in \"Ctrl+Alt+Dee\""},
  };
  for (const auto& [text, error] : cases) {
    auto binding = parse_accelerator(text);
    ASSERT_FALSE(binding.has_value()) << text;
    EXPECT_EQ(binding.error(), error) << text;
  }
}

TEST(Accelerator, EveryKeyReadsBackFromItsOwnText) {
  std::vector<Key> keys;
  // Walks the numeric values from 0 up to Key::Menu. A key with a higher value is tested only if
  // one of the three loops below produces it.
  for (unsigned k = 0; k <= static_cast<unsigned>(Key::Menu); ++k) keys.push_back(Key(k));
  for (char c = 'a'; c <= 'z'; ++c) keys.push_back(platform::letter_key(c));
  for (unsigned d = 0; d <= 9; ++d) keys.push_back(platform::digit_key(d));
  for (unsigned f = 1; f <= 24; ++f) keys.push_back(platform::function_key(f));
  for (Key key : keys) {
    const KeyBinding binding{platform::kControl | platform::kSuper, key};
    const std::string text = accelerator_text(binding);
    // Compares the whole parse result with the binding, so text that fails to parse also fails
    // here, without being dereferenced.
    EXPECT_EQ(parse_accelerator(text), binding) << text;
  }
}

// Keys that type or move the cursor are refused alone, and Shift doesn't help: "Shift+A" is still
// typing. Ctrl, Alt or Super makes them acceptable, while F9 and Pause pass on their own. Escape
// stays refused even with Ctrl.
TEST(DictationHotkeyRules, KeepsTheCancelKeyAndTypingFree) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Escape", false}, {"Ctrl+Escape", false}, {"A", false},           {"Shift+A", false},
      {"5", false},      {"Space", false},       {"Shift+Space", false}, {"Enter", false},
      {"Left", false},   {"Ctrl+A", true},       {"Alt+5", true},        {"Super+Space", true},
      {"F9", true},      {"Shift+F9", true},     {"Pause", true},        {"Ctrl+Shift+Space", true},
  };
  for (const auto& [text, allowed] : cases) {
    auto binding = parse_accelerator(text);
    ASSERT_TRUE(binding.has_value()) << text;
    // The rule returns a refusal or nothing, so an empty result means the hotkey is allowed.
    EXPECT_EQ(!refusal_for_dictation_hotkey(*binding).has_value(), allowed) << text;
  }
}

}  // namespace
}  // namespace sonorix::shell
