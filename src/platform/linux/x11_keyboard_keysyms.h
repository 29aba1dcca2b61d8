#pragma once

#include <X11/X.h>

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonorix::platform::x11 {

// The keysym that produces a Unicode character: Latin-1 as is, every other code point in the
// Unicode keysym range; line feed is Return and tab is Tab.
KeySym keysym_for_character(char32_t character);

// One keysym per character of the UTF-8 text. Refuses a NUL character and malformed UTF-8.
std::expected<std::vector<KeySym>, std::string> keysyms_for_text(std::string_view utf8);

// True for keysyms typed with the layout's own keys (Return, Tab); every other keysym is typed
// through a spare keycode mapped to it for the moment.
bool typed_with_layout_key(KeySym keysym);

// Splits the keysyms into consecutive runs that each need at most `spare_keys` distinct keysyms
// mapped onto spare keycodes. Returns the length of each run. `spare_keys` must be positive.
std::vector<std::size_t> split_for_spare_keys(std::span<const KeySym> keysyms,
                                              std::size_t spare_keys);

}  // namespace sonorix::platform::x11
