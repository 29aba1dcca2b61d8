#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/hotkeys.h"

namespace sonorix::platform {

// A binding as people write it: modifiers `Ctrl`, `Shift`, `Alt`, `Super` (in this order) and
// one key, joined by "+", e.g. "Ctrl+Alt+D", "Super+F9", "Ctrl+Space".
std::string accelerator_text(const KeyBinding& binding);

// Reads an accelerator: case-insensitive, parts in any order, blanks around the parts ignored,
// a few common aliases ("Control", "Esc", "Return", "PgUp", "Win" …). Fails with a text the
// user can read for an empty text, an unknown name, no key or more than one key.
std::expected<KeyBinding, std::string> parse_accelerator(std::string_view text);

}  // namespace sonorix::platform
