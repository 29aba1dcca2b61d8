/*
 * Translates text into X keysyms and plans how to type them with few spare keycodes. Text is
 * decoded to code points first, then mapped one by one, so any decoding error refuses the whole
 * text.
 */
#include "platform/linux/x11_keyboard_keysyms.h"

#include <X11/keysym.h>

#include <algorithm>

#include "platform/utf8_text.h"

namespace sonorix::platform::x11 {
namespace {

constexpr char32_t kUnicodeKeysymBase = 0x1000000;

}  // namespace

KeySym keysym_for_character(char32_t character) {
  if (character == U'\n') return XK_Return;
  if (character == U'\t') return XK_Tab;
  // U+00E9 stays 0xE9, while U+20AC becomes 0x10020AC. The control codes 0x7F to 0x9F fall outside
  // both ranges and get the Unicode form.
  if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF))
    return character;
  return kUnicodeKeysymBase | character;
}

std::expected<std::vector<KeySym>, std::string> keysyms_for_text(std::string_view utf8) {
  std::vector<KeySym> keysyms;
  auto characters = characters_to_type(utf8);
  if (!characters) return std::unexpected(characters.error());
  for (char32_t character : *characters) keysyms.push_back(keysym_for_character(character));
  return keysyms;
}

bool typed_with_layout_key(KeySym keysym) { return keysym == XK_Return || keysym == XK_Tab; }

std::vector<std::size_t> split_for_spare_keys(std::span<const KeySym> keysyms,
                                              std::size_t spare_keys) {
  std::vector<std::size_t> runs;
  std::vector<KeySym> mapped;
  std::size_t length = 0;
  for (KeySym keysym : keysyms) {
    const bool needs_key = !typed_with_layout_key(keysym) &&
                           std::find(mapped.begin(), mapped.end(), keysym) == mapped.end();
    // A run ends just before the keysym that would need one key too many. With two spare keys,
    // "abca" gives runs of 2 and 2, and "aab" a single run of 3.
    if (needs_key && mapped.size() == spare_keys) {
      runs.push_back(length);
      mapped.clear();
      length = 0;
    }
    if (needs_key) mapped.push_back(keysym);
    ++length;
  }
  if (length > 0) runs.push_back(length);
  return runs;
}

}  // namespace sonorix::platform::x11
