#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace sonorix::platform {

// A keyboard shortcut of the desktop's own settings that runs a command.
struct DesktopShortcut {
  std::string id;       // names the entry, so adding it again updates it: "sonorix"
  std::string name;     // as the desktop's settings list it: "Sonorix"
  std::string command;  // the command line to run
  std::string binding;  // the keys in GNOME's notation: "<Control>space"
};

// Adds the shortcut to GNOME's custom keyboard shortcuts, or updates the one of the same id;
// the user's other shortcuts stay as they are. Fails with a sentence for the user where GNOME's
// keyboard settings are not installed or the keys are not a valid combination.
std::expected<void, std::string> add_gnome_custom_shortcut(const DesktopShortcut& shortcut);

}  // namespace sonorix::platform
