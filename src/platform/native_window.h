#pragma once

namespace sonorix::platform {

// What the window shows: the small overlay bar, or a page the user works in (settings, history,
// the first-run wizard).
enum class WindowRole { Overlay, Ordinary };

// The window-manager operations the overlay relies on. Every call is made on the main thread
// and never fails: when the window is gone it does nothing.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  // Shows the window at its last size and position without taking the keyboard focus.
  virtual void show_without_focus() = 0;
  virtual void hide() = 0;
  // Enters or leaves the always-on-top band without moving, resizing or focusing the window,
  // and shows it when hidden.
  virtual void set_topmost(bool topmost) = 0;
  // Restores the window from minimized, shows it and gives it the keyboard focus (the history,
  // which keeps the window's size): the window leaves the overlay role.
  virtual void activate() = 0;
  // The page sized the window for a role. The ordinary role (settings, wizard) accepts the focus
  // and takes it; the overlay never takes the focus, gives it back to the program behind, and
  // goes to its own place on the screen the user works on. Where the desktop has a surface of
  // its own for overlays, the page moves there for the overlay and back to the ordinary window
  // otherwise.
  virtual void set_role(WindowRole role) = 0;
  // Where the desktop places windows itself (Wayland), has it place the shown window anew, as it
  // places a window that opens, and returns true; returns false where the app places it.
  virtual bool place_anew() = 0;
};

}  // namespace sonorix::platform
