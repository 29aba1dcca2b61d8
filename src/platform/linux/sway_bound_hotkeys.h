#pragma once

#include <memory>

#include "platform/hotkeys.h"

namespace sonorix::platform::sway {

// Hotkeys on sway. The dictation hotkey is bound in the user's sway configuration, which runs
// `sonorix --press` and `--release`. Escape, which must reach other programs except while a
// recording runs, is bound at run time through sway's IPC while it is registered, to run
// `sonorix --cancel`, and unbound again when it is released.
std::unique_ptr<GlobalHotkeys> make_sway_bound_hotkeys();

}  // namespace sonorix::platform::sway
