#pragma once

namespace sonorix::platform {

// Connects the keyboard and clipboard backends that keep a connection for the whole run (the
// Wayland ones: a new virtual keyboard must wait for the compositor before its first key), so the
// first paste does not pay for it. Blocks while it connects: call it off the main thread. Does
// nothing for backends that connect per use, or that would ask the user (the desktop portal).
void prepare_delivery();

}  // namespace sonorix::platform
