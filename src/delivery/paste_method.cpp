#include "delivery/paste_method.h"

#include <array>
#include <utility>

namespace sonorix::delivery {
namespace {

// Terminal emulators by the names their windows carry, lower case. Terminals paste with
// Control+Shift+V, since Control+V reaches the program running inside them; xterm and rxvt paste
// the primary selection with Shift+Insert and have no paste key of their own.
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

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace

std::optional<PasteMethod> paste_method_named(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, PasteMethod>, 5> kNames{{
      {"automatic", PasteMethod::Automatic},
      {"control-v", PasteMethod::ControlV},
      {"control-shift-v", PasteMethod::ControlShiftV},
      {"shift-insert", PasteMethod::ShiftInsert},
      {"type", PasteMethod::Type},
  }};
  for (const auto& [known, method] : kNames)
    if (name == known) return method;
  return std::nullopt;
}

PasteMethod paste_method_for_program(std::span<const std::string> names) {
  for (const std::string& name : names) {
    const std::string lower = lower_ascii(name);
    for (const auto& [terminal, method] : kTerminals)
      if (lower == terminal) return method;
  }
  return PasteMethod::ControlV;
}

}  // namespace sonorix::delivery
