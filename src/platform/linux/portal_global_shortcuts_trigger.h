#pragma once

#include <string>

#include "platform/hotkeys.h"

namespace sonorix::platform::portal {

// A binding as the GlobalShortcuts portal takes a preferred trigger: modifiers CTRL, ALT, SHIFT
// and LOGO, then the key's XKB keysym name, joined by "+", e.g. "CTRL+space", "LOGO+F9".
std::string preferred_trigger(const KeyBinding& binding);

}  // namespace sonorix::platform::portal
