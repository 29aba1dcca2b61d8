#pragma once

#include <expected>
#include <memory>
#include <string>

#include "platform/clipboard.h"

namespace sonorix::platform::wl {

// The clipboard of a wlroots-based Wayland compositor (sway, Hyprland, river, …) through its
// data-control protocol, which works without a focused window. All such clipboards share one
// process-wide connection that keeps serving the latest written text after they are gone. Fails
// with a readable sentence when there is no Wayland display or the compositor lacks the protocol.
std::expected<std::unique_ptr<Clipboard>, std::string> make_wl_data_control_clipboard();

}  // namespace sonorix::platform::wl
