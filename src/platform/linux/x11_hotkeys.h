#pragma once

#include <gdk/gdk.h>

#include <memory>
#include <vector>

#include "platform/hotkeys.h"

namespace sonorix::platform::linux_x11 {

// Global keys on X11: a passive grab on the root window for each binding (with every
// combination of Caps Lock and Num Lock), events read through a GDK filter on the main thread.
class X11Hotkeys final : public GlobalHotkeys {
 public:
  X11Hotkeys(GdkDisplay* display, KeyHandler handler);
  ~X11Hotkeys() override;
  X11Hotkeys(const X11Hotkeys&) = delete;
  X11Hotkeys& operator=(const X11Hotkeys&) = delete;

  std::expected<void, std::string> register_binding(const KeyBinding& binding) override;
  void unregister_binding(const KeyBinding& binding) override;

 private:
  struct Grab {
    KeyBinding binding;
    unsigned keycode = 0;
    unsigned mask = 0;
    bool down = false;  // pressed and not yet released: repeats are ignored
  };

  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  GdkFilterReturn on_key(int type, unsigned keycode, unsigned state);
  void grab(const Grab& grab, bool on);

  GdkDisplay* display_;
  GdkWindow* root_;
  KeyHandler handler_;
  unsigned numlock_mask_ = 0;
  std::vector<Grab> grabs_;
};

// The facility on GDK's default display, which must be an X11 one.
std::expected<std::unique_ptr<GlobalHotkeys>, std::string> make_x11_hotkeys(KeyHandler handler);

}  // namespace sonorix::platform::linux_x11
