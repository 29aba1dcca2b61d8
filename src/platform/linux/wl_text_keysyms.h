#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonorix::platform::wl {

// The keysym that produces a Unicode character; line feed is Return and tab is Tab.
xkb_keysym_t keysym_for_character(char32_t character);

// One keysym per character of the UTF-8 text. Refuses a NUL character and malformed UTF-8.
std::expected<std::vector<xkb_keysym_t>, std::string> keysyms_for_text(std::string_view utf8);

// A stretch of text typed with one keymap: its keysyms in order and the distinct ones among them,
// in order of first use (the keymap gives each distinct keysym a key of its own).
struct KeysymRun {
  std::span<const xkb_keysym_t> keysyms;
  std::vector<xkb_keysym_t> distinct;
};

// Splits the keysyms into consecutive runs of at most `keys` distinct keysyms each.
// `keys` must be positive.
std::vector<KeysymRun> split_into_runs(std::span<const xkb_keysym_t> keysyms, std::size_t keys);

}  // namespace sonorix::platform::wl
