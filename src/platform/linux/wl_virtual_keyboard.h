#pragma once

#include <expected>
#include <memory>
#include <string>

#include "platform/keyboard.h"

namespace sonorix::platform::wl {

// A synthesizer on the compositor's virtual keyboard, for the compositor WAYLAND_DISPLAY names,
// or the reason none can be made. The connection and the virtual keyboard are made on first use
// and shared by every synthesizer of the process, so that only the first one waits for the
// compositor to take the keymap; a lost connection is made anew by the next call.
std::expected<std::unique_ptr<KeyboardSynthesizer>, std::string> make_wl_virtual_keyboard();

}  // namespace sonorix::platform::wl
