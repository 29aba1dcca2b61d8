#pragma once

#include <string>
#include <vector>

namespace sonorix::platform {

// What the session offers to programs, read once at start-up to choose the backends.

// The interfaces the Wayland compositor named by the environment offers to programs
// ("zwlr_layer_shell_v1", …); empty when no compositor can be reached.
std::vector<std::string> wayland_global_interfaces();

// Whether the desktop portal on the session bus offers global shortcuts; false when no portal
// answers within about a second.
bool portal_offers_global_shortcuts();

// Whether the desktop portal offers control of the keyboard (remote desktop); false when no
// portal answers within about a second.
bool portal_offers_remote_desktop();

}  // namespace sonorix::platform
