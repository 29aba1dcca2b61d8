#pragma once

#include <string>
#include <vector>

namespace sonorix::platform::wl {

// The app id of the active toplevel window as the compositor's foreign-toplevel list reports it
// (wlroots-based compositors); empty when the compositor offers no such list or no window is
// active. Opens its own short connection to the compositor.
std::vector<std::string> focused_toplevel_app_id();

}  // namespace sonorix::platform::wl
