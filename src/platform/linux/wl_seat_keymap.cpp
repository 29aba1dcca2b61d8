/*
 * Reads the keymap the compositor gives to the first seat's keyboard and compiles it with
 * xkbcommon. The work goes in steps, each needing a round trip: find the seat, learn its
 * capabilities, then get the keyboard and wait for its keymap. The callbacks record their findings
 * in one SeatKeymap on the stack of seat_keymap, so they must not run after it returns.
 * keymap_has_keysym is independent of this and searches any compiled keymap.
 */
#include "platform/linux/wl_seat_keymap.h"

#include <sys/mman.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace sonorix::platform::wl {
namespace {

// The highest seat version asked for. The keyboard inherits the seat's version, so raising this
// may bring events that the listeners below have no handler for.
constexpr std::uint32_t kSeatVersion = 5;

struct DisplayDisconnect {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

struct SeatKeymap {
  wl_seat* seat = nullptr;
  bool has_keyboard = false;
  std::string text;
  // Set as soon as a keymap event comes, even if its content is unusable; text stays empty in that
  // case. This lets the wait end without mistaking "arrived" for "readable".
  bool arrived = false;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
  auto& found = *static_cast<SeatKeymap*>(data);
  // The first seat announced is used and further ones are ignored.
  if (found.seat != nullptr || std::string_view(interface) != wl_seat_interface.name) return;
  // Binding above the announced version is a protocol error, hence the minimum: a compositor
  // offering 7 is bound at 5, one offering 4 at 4.
  found.seat = static_cast<wl_seat*>(
      wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatVersion)));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{on_global, on_global_remove};

void on_capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  static_cast<SeatKeymap*>(data)->has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
}
void on_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{on_capabilities, on_name};

void on_keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
               std::uint32_t size) {
  auto& found = *static_cast<SeatKeymap*>(data);
  // The descriptor belongs to the receiver of the event. Taking it before the format check closes
  // it on the early returns as well.
  const UniqueFd owned(fd);
  found.arrived = true;
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) return;
  // A private mapping suits a file that the compositor shares with other clients or has sealed,
  // where a shared one may be refused.
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, owned.get(), 0);
  if (mapped == MAP_FAILED) return;
  const char* text = static_cast<const char*>(mapped);
  // The text is copied out because the mapping goes away next. The length normally counts a
  // closing NUL, so 5 bytes holding "abcd" give 4 characters; strnlen also stays within the
  // mapping when there is no NUL.
  found.text.assign(text, strnlen(text, size));
  munmap(mapped, size);
}
void on_enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void on_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void on_key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void on_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                  std::uint32_t) {}
void on_repeat_info(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener{on_keymap, on_enter,     on_leave,
                                             on_key,    on_modifiers, on_repeat_info};

}  // namespace

std::expected<XkbKeymapPtr, std::string> seat_keymap(xkb_context* context) {
  std::unique_ptr<wl_display, DisplayDisconnect> display(wl_display_connect(nullptr));
  if (!display) return std::unexpected(std::string("no Wayland display to read the keymap from"));
  SeatKeymap found;
  wl_registry* registry = wl_display_get_registry(display.get());
  wl_registry_add_listener(registry, &kRegistryListener, &found);
  wl_display_roundtrip(display.get());
  if (found.seat == nullptr) return std::unexpected(std::string("the desktop has no seat"));
  // Attached before the next round trip, which sends the bind request and brings the capabilities.
  // Events for a proxy without a listener are dropped.
  wl_seat_add_listener(found.seat, &kSeatListener, &found);
  wl_display_roundtrip(display.get());
  if (!found.has_keyboard) return std::unexpected(std::string("the seat has no keyboard"));
  wl_keyboard* keyboard = wl_seat_get_keyboard(found.seat);
  wl_keyboard_add_listener(keyboard, &kKeyboardListener, &found);
  // Allows up to three round trips for the keymap, stopping early once it arrives or the
  // connection fails. This bounds the wait for a compositor that never sends one.
  for (int i = 0; i < 3 && !found.arrived; ++i)
    if (wl_display_roundtrip(display.get()) < 0) break;
  wl_keyboard_release(keyboard);
  wl_seat_release(found.seat);
  wl_registry_destroy(registry);
  // The requests above are only queued; this round trip sends them and waits until the compositor
  // has processed them, before the display is disconnected.
  wl_display_roundtrip(display.get());
  if (found.text.empty()) return std::unexpected(std::string("the desktop sent no keymap"));
  XkbKeymapPtr keymap(xkb_keymap_new_from_string(
      context, found.text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return std::unexpected(std::string("the desktop's keymap cannot be read"));
  return keymap;
}

// Unlike keycode_of, this goes through each key's shifted levels too, so on a common US layout it
// finds both "a" and "A". It tells only that the keysym exists, not which modifiers reach it.
bool keymap_has_keysym(xkb_keymap* keymap, xkb_keysym_t keysym) {
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, 0);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
      const xkb_keysym_t* syms = nullptr;
      const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms);
      for (int i = 0; i < count; ++i)
        if (syms[i] == keysym) return true;
    }
  }
  return false;
}

}  // namespace sonorix::platform::wl
