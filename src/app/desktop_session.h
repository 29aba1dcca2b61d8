#pragma once

#include <expected>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace sonorix::app {

// What the Wayland compositor offers to programs, read from its registry.
struct CompositorOffers {
  bool data_control = false;      // the clipboard without the focus
  bool virtual_keyboard = false;  // key events for the focused window
  bool layer_shell = false;       // surfaces above every window that take no focus
};

// What the process finds about the session it was started in.
struct SessionFacts {
  std::string backend_override;  // SONORIX_BACKEND: "x11", "wayland" or empty
  bool wayland_display = false;  // WAYLAND_DISPLAY is set
  bool x11_display = false;      // DISPLAY is set (an X server, or XWayland in a Wayland session)
  std::string current_desktop;   // XDG_CURRENT_DESKTOP, e.g. "sway", "KDE", "ubuntu:GNOME"
  CompositorOffers offers;       // read only in a Wayland session
  bool global_shortcuts_portal = false;  // the desktop portal holds keys for programs (Wayland)
  bool remote_desktop_portal = false;    // the desktop portal types for programs (Wayland)
  bool sway_ipc = false;                 // SWAYSOCK names sway's IPC socket (Wayland)
};

struct SessionChoice {
  platform::DesktopBackends backends;
  // One sentence for each piece the desktop lacks, with the step that fixes it.
  std::vector<std::string> limits;
};

// The desktop's name in lower case from XDG_CURRENT_DESKTOP: "sway", "hyprland", "kde", "gnome",
// or the first name it lists.
std::string desktop_name(const std::string& current_desktop);

// Whether the session is a Wayland one, so that the compositor's offers are worth reading.
bool is_wayland_session(const SessionFacts& facts);

// Chooses the backend of every desktop facility. Fails with a sentence for the user when the
// override names no known backend or its display is missing, or when there is no display.
std::expected<SessionChoice, std::string> choose_backends(const SessionFacts& facts);

// One line for the log and the settings: which backends are in force.
std::string describe(const platform::DesktopBackends& backends);

// One line for the log: what the session offered when the backends were chosen.
std::string describe(const SessionFacts& facts);

}  // namespace sonorix::app
