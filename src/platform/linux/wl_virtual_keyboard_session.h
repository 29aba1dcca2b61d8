#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "platform/keyboard.h"
#include "platform/linux/wl_keymap.h"
#include "platform/linux/wl_virtual_keyboard_connection.h"

namespace sonorix::platform::wl {

// One virtual keyboard on one compositor connection, shared by every synthesizer of the process.
// It normally carries the paste keymap (the usual layout of the desktop), in which keys are
// pressed and released; typing a text lends it a keymap made for the text and then restores the
// paste keymap. Every call is serialized; a lost connection makes every later call fail.
class VirtualKeyboardSession {
 public:
  // Connects to the compositor named by `display_name` and uploads the paste keymap.
  static std::expected<std::unique_ptr<VirtualKeyboardSession>, std::string> open(
      const std::string& display_name);

  const std::string& display_name() const { return display_name_; }

  // False once the connection is lost, for instance because the compositor went away.
  bool alive();

  // The key in the paste keymap, as an xkb keycode.
  std::expected<xkb_keycode_t, std::string> keycode_for(Key key) const;

  std::expected<void, std::string> send_key(xkb_keycode_t keycode, bool down);

  // Types every keysym with a press and a release, on keymaps made for them.
  std::expected<void, std::string> type_keysyms(std::span<const xkb_keysym_t> keysyms);

 private:
  VirtualKeyboardSession(std::string display_name, VirtualKeyboardConnection connection,
                         XkbContextPtr context, XkbKeymapPtr paste_keymap);

  std::expected<void, std::string> upload(xkb_keymap* keymap);
  std::expected<void, std::string> restore_paste_keymap();
  void send_event(xkb_keycode_t keycode, bool down);
  void send_paste_modifiers();
  std::expected<void, std::string> round_trip();
  std::expected<void, std::string> usable() const;

  const std::string display_name_;
  std::mutex mutex_;
  VirtualKeyboardConnection connection_;
  XkbContextPtr context_;
  const XkbKeymapPtr paste_keymap_;
  // What the keys pressed in the paste keymap make of the modifiers.
  XkbStatePtr paste_state_;
  bool paste_keymap_current_ = false;
  std::chrono::steady_clock::time_point first_keys_at_;
  std::string failure_;
};

// A new virtual keyboard may be the seat's first keyboard (a desktop without one, a tablet).
// Programs then ask the compositor for the keyboard only once it announces one, and keys sent
// before they have it are lost: the first keys wait this long after the keyboard is made. An idle
// GTK program is ready within a few milliseconds; the rest is for busy ones.
inline constexpr std::chrono::milliseconds kNewKeyboardSettle{200};

}  // namespace sonorix::platform::wl
