#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sonorix::delivery {

// How the text reaches the focused program.
enum class PasteMethod {
  Automatic,      // chosen by the focused program: see paste_method_for_program
  ControlV,       // the clipboard and Control+V: most programs
  ControlShiftV,  // the clipboard and Control+Shift+V: terminal emulators
  ShiftInsert,    // the primary selection and Shift+Insert: xterm and urxvt
  Type,           // every character typed
};

// The method a setting names ("automatic", "control-v", "control-shift-v", "shift-insert",
// "type"); nothing for any other text.
std::optional<PasteMethod> paste_method_named(std::string_view name);

// The method of the program that the desktop knows by these names (on X11 the focused window's
// WM_CLASS instance and class, on Wayland its app id), compared without regard to case: the
// terminal emulators' own keys, Control+V for everything else and when the names are unknown.
PasteMethod paste_method_for_program(std::span<const std::string> names);

}  // namespace sonorix::delivery
