/*
 * Checks how text becomes X11 keysyms and how a list of keysyms is cut into runs that need no more
 * than a given number of spare keys.
 */
#include <X11/keysym.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/linux/x11_keyboard_keysyms.h"

namespace sonorix::platform::x11 {
namespace {

using ::testing::ElementsAre;

TEST(KeysymsForText, MapsEveryCharacterIndependentlyOfTheLayout) {
  auto keysyms = keysyms_for_text("aZ é\n\t€😀");
  ASSERT_TRUE(keysyms.has_value());
  // é has a Latin-1 keysym of its own, while € and the emoji use the Unicode form, 0x1000000
  // combined with the code point. Newline and tab become the Return and Tab keys.
  EXPECT_THAT(*keysyms, ElementsAre(XK_a, XK_Z, XK_space, XK_eacute, XK_Return, XK_Tab,
                                    0x1000000 | 0x20AC, 0x1000000 | 0x1F600));
}

TEST(KeysymsForText, RefusesNulAndMalformedText) {
  struct Case {
    std::string text;
    std::string error;
  };
  for (const auto& [text, error] : {
           Case{std::string("ab\0c", 4), "the text contains a NUL character"},
           Case{"\xC3", "the text is not valid UTF-8"},              // cut short
           Case{"\xC0\xAF", "the text is not valid UTF-8"},          // overlong
           Case{"\xED\xA0\x80", "the text is not valid UTF-8"},      // surrogate
           Case{"\xF4\x90\x80\x80", "the text is not valid UTF-8"},  // beyond U+10FFFF
       }) {
    auto keysyms = keysyms_for_text(text);
    EXPECT_EQ(keysyms ? "" : keysyms.error(), error);
  }
}

TEST(SplitForSpareKeys, RunsNeedAtMostTheSpareKeys) {
  // "abab" needs two keys, Return none; "c" is the third.
  std::vector<KeySym> keysyms = {XK_a, XK_b, XK_a, XK_b, XK_Return, XK_c, XK_a};
  EXPECT_THAT(split_for_spare_keys(keysyms, 2), ElementsAre(5, 2));
  EXPECT_THAT(split_for_spare_keys(keysyms, 3), ElementsAre(7));
  // With one spare key a run ends whenever another character is needed: a, b, a, then b with
  // Return, which costs no key, then c, then a.
  EXPECT_THAT(split_for_spare_keys(keysyms, 1), ElementsAre(1, 1, 1, 2, 1, 1));
  EXPECT_TRUE(split_for_spare_keys({}, 3).empty());
}

}  // namespace
}  // namespace sonorix::platform::x11
