/*
 * Decides which method carries a text into the focused program. choose_paste_method starts from
 * the user's general method, lets the first matching entry of the user's own programs replace it,
 * and hands a result of Automatic to paste_method_for_program, which searches the built-in tables
 * and ends at Control+V. Program names are compared through same_name, so their case does not
 * matter, while setting names must match kNames exactly. No state is kept between calls.
 */
#include "delivery/paste_method.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace sonorix::delivery {
namespace {

// Editors with paste keys of their own, by the names their windows carry, lower case. Emacs
// scrolls on Control+V; Shift+Insert yanks there, also where a key map such as Evil's takes
// Control+Y. Its Wayland builds carry the name of the program file as their app id.
constexpr std::pair<std::string_view, PasteMethod> kEditors[] = {
    {"emacs", PasteMethod::ShiftInsert},         {"emacs-gtk", PasteMethod::ShiftInsert},
    {"emacs-pgtk", PasteMethod::ShiftInsert},    {"emacs-wayland", PasteMethod::ShiftInsert},
    {"org.gnu.emacs", PasteMethod::ShiftInsert},
};

// Terminal emulators, by the same names. They paste with Control+Shift+V, since Control+V
// reaches the program running inside them; xterm and rxvt paste the primary selection with
// Shift+Insert and have no paste key of their own.
constexpr std::pair<std::string_view, PasteMethod> kTerminals[] = {
    {"alacritty", PasteMethod::ControlShiftV},
    {"blackbox", PasteMethod::ControlShiftV},
    {"com.raggesilver.blackbox", PasteMethod::ControlShiftV},
    {"com.gexperts.tilix", PasteMethod::ControlShiftV},
    {"com.mitchellh.ghostty", PasteMethod::ControlShiftV},
    {"contour", PasteMethod::ControlShiftV},
    {"cool-retro-term", PasteMethod::ControlShiftV},
    {"deepin-terminal", PasteMethod::ControlShiftV},
    {"foot", PasteMethod::ControlShiftV},
    {"footclient", PasteMethod::ControlShiftV},
    {"ghostty", PasteMethod::ControlShiftV},
    {"gnome-terminal", PasteMethod::ControlShiftV},
    {"gnome-terminal-server", PasteMethod::ControlShiftV},
    {"guake", PasteMethod::ControlShiftV},
    {"io.elementary.terminal", PasteMethod::ControlShiftV},
    {"kgx", PasteMethod::ControlShiftV},
    {"kitty", PasteMethod::ControlShiftV},
    {"konsole", PasteMethod::ControlShiftV},
    {"lxterminal", PasteMethod::ControlShiftV},
    {"mate-terminal", PasteMethod::ControlShiftV},
    {"org.codeberg.dnkl.foot", PasteMethod::ControlShiftV},
    {"org.gnome.console", PasteMethod::ControlShiftV},
    {"org.gnome.ptyxis", PasteMethod::ControlShiftV},
    {"org.gnome.terminal", PasteMethod::ControlShiftV},
    {"org.kde.konsole", PasteMethod::ControlShiftV},
    {"org.kde.yakuake", PasteMethod::ControlShiftV},
    {"org.wezfurlong.wezterm", PasteMethod::ControlShiftV},
    {"ptyxis", PasteMethod::ControlShiftV},
    {"qterminal", PasteMethod::ControlShiftV},
    {"rio", PasteMethod::ControlShiftV},
    {"roxterm", PasteMethod::ControlShiftV},
    {"sakura", PasteMethod::ControlShiftV},
    {"st", PasteMethod::ControlShiftV},
    {"st-256color", PasteMethod::ControlShiftV},
    {"terminator", PasteMethod::ControlShiftV},
    {"terminology", PasteMethod::ControlShiftV},
    {"tilda", PasteMethod::ControlShiftV},
    {"tilix", PasteMethod::ControlShiftV},
    {"wezterm", PasteMethod::ControlShiftV},
    {"wezterm-gui", PasteMethod::ControlShiftV},
    {"xfce4-terminal", PasteMethod::ControlShiftV},
    {"yakuake", PasteMethod::ControlShiftV},
    {"rxvt", PasteMethod::ShiftInsert},
    {"rxvt-unicode", PasteMethod::ShiftInsert},
    {"urxvt", PasteMethod::ShiftInsert},
    {"urxvtc", PasteMethod::ShiftInsert},
    {"uxterm", PasteMethod::ShiftInsert},
    {"xterm", PasteMethod::ShiftInsert},
    {"xterm-256color", PasteMethod::ShiftInsert},
};

// Only A to Z change, whatever the locale. Bytes of characters outside ASCII pass through as they
// are, so "É" and "é" stay different.
std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Searched in both directions, by name and by method. The size is written out, so a sixth row
// needs it raised.
constexpr std::array<std::pair<std::string_view, PasteMethod>, 5> kNames{{
    {"automatic", PasteMethod::Automatic},
    {"control-v", PasteMethod::ControlV},
    {"control-shift-v", PasteMethod::ControlShiftV},
    {"shift-insert", PasteMethod::ShiftInsert},
    {"type", PasteMethod::Type},
}};

// Whole names must match: "XTerm" equals "xterm", but "xterm-256color" does not, which is why such
// variants have rows of their own in the tables.
bool same_name(std::string_view one, std::string_view other) {
  return lower_ascii(one) == lower_ascii(other);
}

}  // namespace

// Case counts here: "Control-V" gives nothing. The caller picks the fallback, as method_of_setting
// does with Automatic.
std::optional<PasteMethod> paste_method_named(std::string_view name) {
  for (const auto& [known, method] : kNames)
    if (name == known) return method;
  return std::nullopt;
}

std::string_view paste_method_name(PasteMethod method) {
  for (const auto& [name, known] : kNames)
    if (method == known) return name;
  // Reached only for a value that has no row in kNames.
  return "automatic";
}

PasteMethod paste_method_for_program(std::span<const std::string> names) {
  using Table = std::span<const std::pair<std::string_view, PasteMethod>>;
  // The order of the names decides before the order of the tables: for {"kitty", "Emacs"} the
  // first name already matches in kTerminals and gives ControlShiftV, and "Emacs" is not looked
  // at.
  for (const std::string& name : names)
    for (const Table table : {Table(kEditors), Table(kTerminals)})
      for (const auto& [program, method] : table)
        if (same_name(name, program)) return method;
  return PasteMethod::ControlV;
}

bool is_terminal_emulator(std::span<const std::string> names) {
  // Searches kTerminals alone, so Emacs is no terminal although it has paste keys of its own. An
  // empty list gives false.
  return std::ranges::any_of(names, [](const std::string& name) {
    return std::ranges::any_of(
        kTerminals, [&](const auto& terminal) { return same_name(name, terminal.first); });
  });
}

PasteMethod choose_paste_method(std::span<const std::string> names,
                                const PastePreferences& preferences) {
  PasteMethod chosen = preferences.method;
  // An entry without a program name matches nothing; otherwise it would apply to a window that
  // reports an empty name.
  const auto named = [&](const ProgramPasteMethod& entry) {
    return !entry.program.empty() && std::ranges::any_of(names, [&](const auto& name) {
      return same_name(name, entry.program);
    });
  };
  // The user's order decides when several entries match: with "Emacs" set to Type ahead of "emacs"
  // set to ControlV, Type wins.
  if (auto own = std::ranges::find_if(preferences.programs, named);
      own != preferences.programs.end())
    chosen = own->method;
  // Resolved last, so an entry set to Automatic still overrides the general method: with Type for
  // every program and Automatic for xterm, xterm gets ShiftInsert from the table.
  return chosen == PasteMethod::Automatic ? paste_method_for_program(names) : chosen;
}

std::string program_name_to_show(std::span<const std::string> names) {
  // {"mousepad", "Mousepad"} shows "Mousepad"; {"foot"} and {"foot", ""} both show "foot".
  if (names.size() >= 2 && !names[1].empty()) return names[1];
  return names.empty() ? std::string() : names[0];
}

}  // namespace sonorix::delivery
