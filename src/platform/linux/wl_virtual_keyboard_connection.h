#pragma once

#include <wayland-client.h>

#include <expected>
#include <memory>
#include <string>

#include "virtual-keyboard-unstable-v1-client.h"

namespace sonorix::platform::wl {

// The protocol headers define their destructors as static inline functions, which cannot be
// template arguments of types shared between files; hence one deleter each.
struct DisplayDisconnect {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct SeatDestroy {
  void operator()(wl_seat* seat) const { wl_seat_destroy(seat); }
};
struct VirtualKeyboardManagerDestroy {
  void operator()(zwp_virtual_keyboard_manager_v1* manager) const {
    zwp_virtual_keyboard_manager_v1_destroy(manager);
  }
};
struct VirtualKeyboardDestroy {
  void operator()(zwp_virtual_keyboard_v1* keyboard) const {
    zwp_virtual_keyboard_v1_destroy(keyboard);
  }
};
using DisplayPtr = std::unique_ptr<wl_display, DisplayDisconnect>;
using SeatPtr = std::unique_ptr<wl_seat, SeatDestroy>;
using VirtualKeyboardManagerPtr =
    std::unique_ptr<zwp_virtual_keyboard_manager_v1, VirtualKeyboardManagerDestroy>;
using VirtualKeyboardPtr = std::unique_ptr<zwp_virtual_keyboard_v1, VirtualKeyboardDestroy>;

// A connection to the compositor with a virtual keyboard on its first seat. The keyboard has no
// keymap yet. Members are destroyed in reverse order, the display last.
struct VirtualKeyboardConnection {
  DisplayPtr display;
  SeatPtr seat;
  VirtualKeyboardManagerPtr manager;
  VirtualKeyboardPtr keyboard;
};

// Connects to the compositor whose socket `display_name` names (as WAYLAND_DISPLAY does).
std::expected<VirtualKeyboardConnection, std::string> connect_virtual_keyboard(
    const std::string& display_name);

// Why requests on this connection failed: a protocol error or a lost connection.
std::string connection_failure(wl_display* display);

}  // namespace sonorix::platform::wl
