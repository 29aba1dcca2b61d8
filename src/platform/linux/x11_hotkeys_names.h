#pragma once

#include <string>

#include "platform/hotkeys.h"

namespace sonorix::platform::linux_x11 {

// "Ctrl+Space", "Escape": how a binding reads in error texts.
std::string binding_name(const KeyBinding& binding);

// The X keysym and modifier mask of a binding.
unsigned long binding_keysym(const KeyBinding& binding);
unsigned binding_x_mask(const KeyBinding& binding);

}  // namespace sonorix::platform::linux_x11
