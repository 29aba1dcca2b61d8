#pragma once

#include <expected>
#include <memory>
#include <string>

#include "platform/hotkeys.h"

namespace sonorix::platform::sway {

// Hotkeys on sway, which lets no program hold keys itself: each registered binding is bound in
// sway at run time through its IPC, to a `nop` command that names it, and sway's report of each
// binding it runs delivers the press (and, through a `--release` binding, the release). No
// program is started per key, and the keys are unbound again when released or at exit.
// Fails when sway cannot be reached.
std::expected<std::unique_ptr<GlobalHotkeys>, std::string> make_sway_bound_hotkeys(
    KeyHandler handler);

}  // namespace sonorix::platform::sway
