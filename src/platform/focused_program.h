#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sonorix::platform {

// The names the desktop knows the program with the keyboard focus by: on X11 its window's
// WM_CLASS instance and class, on Wayland the app id the compositor reports. Empty when the
// desktop does not tell. Blocks briefly; call it off the main thread.
std::vector<std::string> focused_program_names();

// The window with the keyboard focus: an id that tells it from every other window while it
// lives, its title and its program's names.
struct FocusedWindow {
  std::string id;
  std::string title;
  std::vector<std::string> names;
};

// Nothing when the desktop does not tell which window it is (Wayland). Blocks briefly; call it
// off the main thread.
std::optional<FocusedWindow> focused_window();

}  // namespace sonorix::platform
