#include "platform/linux/wl_text_keysyms.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <optional>

namespace sonorix::platform::wl {
namespace {

// Decodes one UTF-8 sequence at the front of `text` and removes it; nothing when malformed.
std::optional<char32_t> take_code_point(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  const std::size_t length = lead < 0x80           ? 1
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

xkb_keysym_t keysym_for_character(char32_t character) {
  if (character == U'\n') return XKB_KEY_Return;
  if (character == U'\t') return XKB_KEY_Tab;
  return xkb_utf32_to_keysym(character);
}

std::expected<std::vector<xkb_keysym_t>, std::string> keysyms_for_text(std::string_view utf8) {
  std::vector<xkb_keysym_t> keysyms;
  keysyms.reserve(utf8.size());
  while (!utf8.empty()) {
    auto character = take_code_point(utf8);
    if (!character) return std::unexpected("the text is not valid UTF-8");
    if (*character == 0) return std::unexpected("the text contains a NUL character");
    const xkb_keysym_t keysym = keysym_for_character(*character);
    if (keysym == XKB_KEY_NoSymbol) return std::unexpected("the text has a character no key types");
    keysyms.push_back(keysym);
  }
  return keysyms;
}

std::vector<KeysymRun> split_into_runs(std::span<const xkb_keysym_t> keysyms, std::size_t keys) {
  std::vector<KeysymRun> runs;
  std::size_t start = 0;
  std::vector<xkb_keysym_t> distinct;
  for (std::size_t i = 0; i < keysyms.size(); ++i) {
    if (std::find(distinct.begin(), distinct.end(), keysyms[i]) != distinct.end()) continue;
    if (distinct.size() == keys) {
      runs.push_back({keysyms.subspan(start, i - start), std::move(distinct)});
      distinct.clear();
      start = i;
    }
    distinct.push_back(keysyms[i]);
  }
  if (start < keysyms.size()) runs.push_back({keysyms.subspan(start), std::move(distinct)});
  return runs;
}

}  // namespace sonorix::platform::wl
