/*
 * Turns UTF-8 text into keysyms and divides them into pieces that each fit one generated keymap.
 * The conversion is all or nothing: one character without a keysym fails the whole text.
 */
#include "platform/linux/wl_text_keysyms.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

#include "platform/utf8_text.h"

namespace sonorix::platform::wl {

xkb_keysym_t keysym_for_character(char32_t character) {
  if (character == U'\n') return XKB_KEY_Return;
  if (character == U'\t') return XKB_KEY_Tab;
  return xkb_utf32_to_keysym(character);
}

std::expected<std::vector<xkb_keysym_t>, std::string> keysyms_for_text(std::string_view utf8) {
  std::vector<xkb_keysym_t> keysyms;
  auto characters = characters_to_type(utf8);
  if (!characters) return std::unexpected(characters.error());
  for (char32_t character : *characters) {
    const xkb_keysym_t keysym = keysym_for_character(character);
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
    // A keysym that already has a key in this run costs nothing, so only new ones count towards
    // the limit.
    if (std::find(distinct.begin(), distinct.end(), keysyms[i]) != distinct.end()) continue;
    // With two keys, a b a c c splits at the first c: the first run is a b a with a and b
    // distinct, the second is c c with c.
    if (distinct.size() == keys) {
      // The run's span views the caller's keysyms, which must outlive the runs.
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
