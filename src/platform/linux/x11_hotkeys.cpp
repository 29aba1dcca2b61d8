/*
 * Grabs key combinations on the root window and reports their presses and releases to one handler.
 * register_binding() grabs a key and records it in grabs_; on_key() looks up there what the GDK
 * filter receives and tracks which bindings are down. A refused grab arrives as an asynchronous X
 * error, not as a return value, so calls to grab() sit between a push and a pop of GDK's error
 * trap. The filter holds a bare pointer to the object, from the constructor until the destructor
 * removes it.
 */
#include "platform/linux/x11_hotkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <array>
#include <optional>

#include "platform/linux/x11_hotkeys_names.h"

namespace sonorix::platform::linux_x11 {
namespace {

// Caps Lock and Num Lock are left out, so on_key() matches a binding whatever their state.
constexpr unsigned kBindingMods = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;
constexpr unsigned char kBadAccess = BadAccess;

Display* xdisplay_of(GdkDisplay* display) { return GDK_DISPLAY_XDISPLAY(display); }

// X compares the modifiers of a grab exactly, so Ctrl+Space alone would not fire with Caps Lock
// on. Each binding is therefore grabbed plain, with Caps Lock, with Num Lock and with both. If no
// modifier carries Num Lock, its mask is 0 and two variants repeat, which X allows the same
// client.
std::array<unsigned, 4> lock_variants(unsigned numlock_mask) {
  return {0u, static_cast<unsigned>(LockMask), numlock_mask,
          static_cast<unsigned>(LockMask) | numlock_mask};
}

}  // namespace

X11Hotkeys::X11Hotkeys(GdkDisplay* display, KeyHandler handler)
    : display_(display),
      root_(gdk_screen_get_root_window(gdk_display_get_default_screen(display))),
      handler_(std::move(handler)) {
  Display* x = xdisplay_of(display_);
  numlock_mask_ = XkbKeysymToModifiers(x, XK_Num_Lock);
  Bool supported = False;
  // Without this, a held key repeats as pairs of release and press, and on_key() would take each
  // release for the real one.
  XkbSetDetectableAutoRepeat(x, True, &supported);
  gdk_window_add_filter(root_, &X11Hotkeys::filter, this);
}

X11Hotkeys::~X11Hotkeys() {
  gdk_window_remove_filter(root_, &X11Hotkeys::filter, this);
  gdk_x11_display_error_trap_push(display_);
  for (const auto& held : grabs_) grab(held, false);
  gdk_x11_display_error_trap_pop_ignored(display_);
  XFlush(xdisplay_of(display_));
}

void X11Hotkeys::grab(const Grab& held, bool on) {
  Display* x = xdisplay_of(display_);
  Window root = GDK_WINDOW_XID(root_);
  for (unsigned variant : lock_variants(numlock_mask_)) {
    if (on) {
      // Not owner events: the keys are reported to the root window even while one of our own
      // windows has the focus, so the filter there sees every press and release.
      XGrabKey(x, static_cast<int>(held.keycode), held.mask | variant, root, False, GrabModeAsync,
               GrabModeAsync);
    } else {
      XUngrabKey(x, static_cast<int>(held.keycode), held.mask | variant, root);
    }
  }
}

std::expected<void, std::string> X11Hotkeys::register_binding(const KeyBinding& binding) {
  if (std::ranges::any_of(grabs_, [&](const Grab& g) { return g.binding == binding; })) return {};
  const std::string name = binding_name(binding);
  Grab held{binding, XKeysymToKeycode(xdisplay_of(display_), binding_keysym(binding)),
            binding_x_mask(binding)};
  // 0 must not reach XGrabKey(), where it is AnyKey and would grab the whole keyboard.
  if (held.keycode == 0)
    return std::unexpected("Failed to register hotkey " + name + ": no such key");

  gdk_x11_display_error_trap_push(display_);
  grab(held, true);
  // This pop waits for the server, so an error from any of the variants is known here.
  const int error = gdk_x11_display_error_trap_pop(display_);
  if (error == 0) {
    grabs_.push_back(held);
    return {};
  }
  // Release the variants that were granted before the refusal.
  gdk_x11_display_error_trap_push(display_);
  grab(held, false);
  gdk_x11_display_error_trap_pop_ignored(display_);
  if (error == kBadAccess)
    return std::unexpected("Failed to register hotkey " + name +
                           ": it is already held by another program");
  return std::unexpected("Failed to register hotkey " + name + ": X error " +
                         std::to_string(error));
}

void X11Hotkeys::unregister_binding(const KeyBinding& binding) {
  auto it = std::ranges::find_if(grabs_, [&](const Grab& g) { return g.binding == binding; });
  if (it == grabs_.end()) return;
  gdk_x11_display_error_trap_push(display_);
  grab(*it, false);
  gdk_x11_display_error_trap_pop_ignored(display_);
  // Send the release now: the next key may come before GDK flushes on its own.
  XFlush(xdisplay_of(display_));
  grabs_.erase(it);
}

GdkFilterReturn X11Hotkeys::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* event = static_cast<XEvent*>(xevent);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  return static_cast<X11Hotkeys*>(self)->on_key(event->type, event->xkey.keycode,
                                                event->xkey.state);
}

GdkFilterReturn X11Hotkeys::on_key(int type, unsigned keycode, unsigned state) {
  // The handler may register or release bindings, so nothing refers into grabs_ across the call.
  std::optional<KeyBinding> fired;
  KeyState key_state = KeyState::Pressed;
  bool ours = false;
  for (auto& held : grabs_) {
    if (held.keycode != keycode) continue;
    ours = true;
    if (type == KeyRelease) {
      // The modifiers are not compared on release, as they may be let go first: for Ctrl+Space, a
      // release of Space after Ctrl still ends the binding.
      if (!held.down) continue;
      held.down = false;
      fired = held.binding;
      key_state = KeyState::Released;
      break;
    }
    if (held.down) break;  // auto-repeat of a held binding
    // The modifiers must match exactly: Ctrl+Shift+Space does not fire a binding of Ctrl+Space.
    // The search goes on, since another binding may use the same key with other modifiers.
    if ((state & kBindingMods) != held.mask) continue;
    held.down = true;
    fired = held.binding;
    break;
  }
  if (fired && handler_) handler_(*fired, key_state);
  // Events on a grabbed keycode stop here even when they fire nothing, such as repeats.
  return ours ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

std::expected<std::unique_ptr<GlobalHotkeys>, std::string> make_x11_hotkeys(KeyHandler handler) {
  GdkDisplay* display = gdk_display_get_default();
  // GDK may run on another backend, such as Wayland, where the X11 calls of this class cannot be
  // used.
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
    return std::unexpected(std::string("Global hotkeys need an X11 display"));
  return std::make_unique<X11Hotkeys>(display, std::move(handler));
}

}  // namespace sonorix::platform::linux_x11
