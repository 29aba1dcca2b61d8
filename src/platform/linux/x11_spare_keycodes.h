#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <span>
#include <vector>

namespace sonorix::platform::x11 {

// The keycodes that the keyboard map leaves without any keysym, lent out for the moment to type
// characters the layout lacks. The destructor gives every lent keycode back its empty mapping.
class SpareKeycodes {
 public:
  explicit SpareKeycodes(Display* display);
  ~SpareKeycodes() { restore(); }
  SpareKeycodes(const SpareKeycodes&) = delete;
  SpareKeycodes& operator=(const SpareKeycodes&) = delete;

  std::size_t count() const { return keycodes_.size(); }

  // Maps every keysym of `keysyms` that needs a spare keycode onto one, in one batch of map
  // changes, and waits until the server applied it. At most count() distinct keysyms. Keycodes
  // lent before keep their keysym unless the place is needed.
  void assign(std::span<const KeySym> keysyms);

  // The spare keycode that currently produces the keysym; 0 when none does.
  KeyCode keycode_of(KeySym keysym) const;

  void restore();

 private:
  void apply(const std::vector<KeySym>& wanted);

  Display* display_;
  int keysyms_per_keycode_ = 0;
  std::vector<KeyCode> keycodes_;  // ascending
  std::vector<KeySym> current_;    // what each spare keycode produces now (NoSymbol: nothing)
};

}  // namespace sonorix::platform::x11
