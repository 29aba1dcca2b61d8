#pragma once

#include <string>

namespace sonorix::platform {

// The window system GTK draws the app's windows through.
enum class WindowSystem { X11, Wayland };

// How the dictation hotkey and Escape reach the app.
enum class HotkeyBackend {
  // Keys grabbed on the X11 root window.
  X11Grab,
  // The desktop's own key bindings run `sonorix --press` / `--release` / `--cancel`; the app
  // holds no key itself.
  DesktopBinding,
  // sway: the app binds the keys in sway at run time through its IPC, and sway reports each
  // press and release of them.
  SwayIpc,
  // The desktop portal's global shortcuts: the desktop holds the keys and reports presses and
  // releases.
  PortalShortcuts,
};

enum class ClipboardBackend {
  // The GTK clipboard of the app's X11 window (an X11 desktop, or XWayland, whose selection the
  // compositor hands to Wayland programs).
  GtkSelection,
  // wlr data-control: the clipboard of a Wayland compositor, usable without the focus.
  WlDataControl,
};

enum class KeyboardBackend {
  // XTest on the X11 display.
  XTest,
  // The Wayland virtual-keyboard protocol.
  WlVirtualKeyboard,
  // The desktop portal's remote desktop session: keysyms, after the user's consent.
  PortalRemoteDesktop,
};

enum class OverlayBackend {
  // An X11 window with the keep-above hint that does not take the focus.
  X11KeepAbove,
  // A wlr layer-shell surface on the top layer, without keyboard focus.
  LayerShell,
  // An ordinary Wayland window: the compositor decides whether it stays above the others.
  WaylandWindow,
};

// The backends in force for this run, chosen once at start-up from the session.
struct DesktopBackends {
  WindowSystem window_system = WindowSystem::X11;
  HotkeyBackend hotkeys = HotkeyBackend::X11Grab;
  ClipboardBackend clipboard = ClipboardBackend::GtkSelection;
  KeyboardBackend keyboard = KeyboardBackend::XTest;
  OverlayBackend overlay = OverlayBackend::X11KeepAbove;
  // The desktop as the session names it, lower case ("sway", "hyprland", "gnome", "kde"); empty
  // when unknown.
  std::string desktop;
  // Where backends keep what they must remember from one run to the next (the desktop portal's
  // grant to type).
  std::string state_folder;
};

// Makes `backends` the ones every factory of the platform layer uses. Called once, at start-up,
// before any window, clipboard, keyboard or hotkey facility is made.
void use_desktop_backends(const DesktopBackends& backends);

}  // namespace sonorix::platform
