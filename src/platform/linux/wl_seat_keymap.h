#pragma once

#include <xkbcommon/xkbcommon.h>

#include <expected>
#include <string>

#include "platform/linux/wl_keymap.h"

namespace sonorix::platform::wl {

// The keymap of the Wayland seat's keyboard, as the compositor hands it to every client: the
// layout the user types with now. Opens a short connection of its own to the Wayland display.
// Fails when there is no display, the seat has no keyboard, or the keymap cannot be read.
std::expected<XkbKeymapPtr, std::string> seat_keymap(xkb_context* context);

// Whether a key of the keymap's first layout produces the keysym, on any of its levels.
bool keymap_has_keysym(xkb_keymap* keymap, xkb_keysym_t keysym);

}  // namespace sonorix::platform::wl
