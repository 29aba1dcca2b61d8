#pragma once

#include <string>

#include "platform/hotkeys.h"

namespace sonorix::platform::sway {

// A binding as sway's `bindsym` writes it: "Ctrl+space", "Mod4+Shift+F9", "Escape".
std::string bindsym_keys(const KeyBinding& binding);

}  // namespace sonorix::platform::sway
