#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/keyboard.h"

namespace sonorix::platform {

// The keysyms that may stand for a named key (Control, Shift, Insert), the usual one first; empty
// for a character key, whose keysym depends on the character. X11 and xkbcommon share the values.
std::span<const std::uint32_t> named_key_keysyms(Key key);

// A key as the error texts name it: "Control", "Shift", "Insert" or the character's code point.
std::string describe_key(Key key);

}  // namespace sonorix::platform
