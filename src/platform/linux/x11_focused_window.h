#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sonorix::platform::x11 {

// The top-level window that holds the focus, as focused_window_class() finds it.
struct FocusedTopLevel {
  std::uint32_t window = 0;
  std::uint32_t pid = 0;           // _NET_WM_PID; 0 when the program does not say
  std::vector<std::string> names;  // WM_CLASS instance and class
  std::string title;               // _NET_WM_NAME, else WM_NAME; empty when it has none
};

std::optional<FocusedTopLevel> focused_top_level();

// The WM_CLASS instance and class of the top-level window that holds the X input focus (or, when
// the focus follows the pointer, of the window manager's active window); empty when there is none
// or the display cannot be reached. Uses its own connection, whose errors are replies, not the
// process's X error handler.
std::vector<std::string> focused_window_class();

}  // namespace sonorix::platform::x11
