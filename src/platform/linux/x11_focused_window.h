#pragma once

#include <string>
#include <vector>

namespace sonorix::platform::x11 {

// The WM_CLASS instance and class of the top-level window that holds the X input focus (or, when
// the focus follows the pointer, of the window manager's active window); empty when there is none
// or the display cannot be reached. Uses its own connection, whose errors are replies, not the
// process's X error handler.
std::vector<std::string> focused_window_class();

}  // namespace sonorix::platform::x11
