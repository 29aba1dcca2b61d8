#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonorix::delivery {

// How the text reaches the focused program.
enum class PasteMethod {
  Automatic,      // chosen by the focused program: see paste_method_for_program
  ControlV,       // the clipboard and Control+V: most programs
  ControlShiftV,  // the clipboard and Control+Shift+V: terminal emulators
  ShiftInsert,    // the clipboard and the primary selection and Shift+Insert: xterm, urxvt, Emacs
  Type,           // every character typed
};

// The method a setting names ("automatic", "control-v", "control-shift-v", "shift-insert",
// "type"); nothing for any other text.
std::optional<PasteMethod> paste_method_named(std::string_view name);

// The name of a method as a setting writes it.
std::string_view paste_method_name(PasteMethod method);

// The method of the program that the desktop knows by these names (on X11 the focused window's
// WM_CLASS instance and class, on Wayland its app id), compared without regard to case: the
// terminal emulators' and Emacs's own keys, Control+V for everything else and when the names are
// unknown.
PasteMethod paste_method_for_program(std::span<const std::string> names);

// Whether the program that the desktop knows by these names is a terminal emulator (where a
// dictation is taken as it is, with no space joining it to the one before).
bool is_terminal_emulator(std::span<const std::string> names);

// A program the user gave a method of its own, by one of the names the desktop knows it by.
struct ProgramPasteMethod {
  std::string program;
  PasteMethod method;
};

// What the user chose: one method for every program, and the programs with their own.
struct PastePreferences {
  PasteMethod method = PasteMethod::Automatic;
  std::vector<ProgramPasteMethod> programs;
};

// The method for the program known by `names`: the first of the user's programs that one of the
// names matches (without regard to case), else the method for every program; automatic, either
// way, means the program's own (paste_method_for_program).
PasteMethod choose_paste_method(std::span<const std::string> names,
                                const PastePreferences& preferences);

// The name to show the user for the program known by these names: on X11 its WM_CLASS class
// (the second name), which all its windows share, else the only name; empty when unknown.
std::string program_name_to_show(std::span<const std::string> names);

}  // namespace sonorix::delivery
