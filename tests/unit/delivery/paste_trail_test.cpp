/*
 * Checks the log lines that a paste leaves behind. LoggedKeyboard wraps another keyboard, passes
 * the calls on and writes a line for a key combination or a typed text, while paste_start_line
 * describes the text and its target. The lines give counts in place of the text itself.
 */
#include "delivery/paste_trail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "logging/line_tap.h"

namespace sonorix::delivery {
namespace {

using platform::Key;
using ::testing::ElementsAre;

// Sends nothing; refuses the Insert key.
class QuietKeyboard : public platform::KeyboardSynthesizer {
 public:
  std::expected<void, std::string> press(Key) override { return {}; }
  std::expected<void, std::string> release(Key) override { return {}; }
  std::expected<void, std::string> click(Key key) override {
    // The refusal comes at the click, when Shift is already down, so the log has to name the whole
    // combination that failed.
    if (key.kind == Key::Kind::Insert) return std::unexpected(std::string("XTest refused it"));
    return {};
  }
  std::expected<void, std::string> type_text(std::string_view) override { return {}; }
  void discard() override {}
};

TEST(PasteTrail, NamesTheKeysSentAndCountsWhatIsTypedWithoutTheText) {
  LoggedKeyboard keyboard(std::make_unique<QuietKeyboard>());
  const logging::LineTap log;
  ASSERT_TRUE(keyboard.press(Key::control()));
  ASSERT_TRUE(keyboard.press(Key::shift()));
  ASSERT_TRUE(keyboard.click(Key::producing(U'v')));
  ASSERT_TRUE(keyboard.release(Key::shift()));
  // Control is still held from the start, but Shift was released just before, so this line must
  // read Control+V: the combination is made from the keys down at the time of the click.
  ASSERT_TRUE(keyboard.click(Key::producing(U'v')));
  ASSERT_TRUE(keyboard.release(Key::control()));
  ASSERT_TRUE(keyboard.press(Key::shift()));
  ASSERT_FALSE(keyboard.click(Key::insert()));
  keyboard.discard();
  // Characters are counted, not bytes: ü and ß take two bytes each in UTF-8, so this text has 13
  // characters in 15 bytes.
  ASSERT_TRUE(keyboard.type_text("Grüße, Quokka"));
  EXPECT_THAT(log.messages(), ElementsAre("Paste: sent Control+Shift+V to the focused program",
                                          "Paste: sent Control+V to the focused program",
                                          "Paste: Shift+Insert could not be sent: XTest refused it",
                                          "Paste: typed 13 characters"));
}

TEST(PasteTrail, TheStartLineNamesTheProgramAndCountsTheText) {
  struct Case {
    std::vector<std::string> names;
    std::string setting;
    std::string line;
  };
  // Names that differ in case are both shown, as in "mousepad (Mousepad)", while two equal names
  // are shown once.
  const Case cases[] = {
      {{"mousepad", "Mousepad"},
       "",
       "Paste: 6 characters into mousepad (Mousepad), paste setting automatic"},
      {{"org.gnome.TextEditor"},
       "control-v",
       "Paste: 6 characters into org.gnome.TextEditor, paste setting control-v"},
      {{"xterm", "xterm"}, "automatic", "Paste: 6 characters into xterm, paste setting automatic"},
      {{},
       "type",
       "Paste: 6 characters into a program the desktop does not name, paste setting type"},
  };
  for (const Case& c : cases) EXPECT_EQ(paste_start_line("Quokka", c.setting, c.names), c.line);
}

}  // namespace
}  // namespace sonorix::delivery
