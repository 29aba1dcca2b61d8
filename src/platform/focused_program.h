#pragma once

#include <string>
#include <vector>

namespace sonorix::platform {

// The names the desktop knows the program with the keyboard focus by: on X11 its window's
// WM_CLASS instance and class, on Wayland the app id the compositor reports. Empty when the
// desktop does not tell. Blocks briefly; call it off the main thread.
std::vector<std::string> focused_program_names();

}  // namespace sonorix::platform
