#include "platform/linux/x11_keyboard_keysyms.h"

#include <X11/keysym.h>

#include <algorithm>
#include <optional>

namespace sonorix::platform::x11 {
namespace {

constexpr char32_t kUnicodeKeysymBase = 0x1000000;

// Decodes one UTF-8 sequence at the front of `text` and removes it; nothing when malformed.
std::optional<char32_t> take_code_point(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length == 0 || text.size() < length) return std::nullopt;
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next >> 6) != 0x2) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return std::nullopt;
  text.remove_prefix(length);
  return value;
}

}  // namespace

KeySym keysym_for_character(char32_t character) {
  if (character == U'\n') return XK_Return;
  if (character == U'\t') return XK_Tab;
  if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF))
    return character;
  return kUnicodeKeysymBase | character;
}

std::expected<std::vector<KeySym>, std::string> keysyms_for_text(std::string_view utf8) {
  std::vector<KeySym> keysyms;
  keysyms.reserve(utf8.size());
  while (!utf8.empty()) {
    auto character = take_code_point(utf8);
    if (!character) return std::unexpected("the text is not valid UTF-8");
    if (*character == 0) return std::unexpected("the text contains a NUL character");
    keysyms.push_back(keysym_for_character(*character));
  }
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
