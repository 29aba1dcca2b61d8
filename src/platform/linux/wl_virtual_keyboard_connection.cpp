/*
 * Connects to a named Wayland compositor, binds a seat and the virtual keyboard manager, and
 * creates a keyboard from the two. The registry listener fills a Globals on the caller's stack
 * during one round trip, and its contents then move into the returned connection. Failures come
 * back as texts; connection_failure() words those of the display and also serves requests sent
 * later on the same connection.
 */
#include "platform/linux/wl_virtual_keyboard_connection.h"

#include <cerrno>
#include <cstring>

namespace sonorix::platform::wl {
namespace {

struct RegistryDestroy {
  void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};

struct Globals {
  SeatPtr seat;
  VirtualKeyboardManagerPtr manager;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t /*version*/) {
  auto& globals = *static_cast<Globals*>(data);
  const std::string_view offered(interface);
  // The null check keeps the first seat announced; without it a later seat would replace the one
  // already bound. The manager is treated the same way.
  if (offered == wl_seat_interface.name && !globals.seat) {
    globals.seat.reset(
        static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
  } else if (offered == zwp_virtual_keyboard_manager_v1_interface.name && !globals.manager) {
    globals.manager.reset(static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1)));
  }
}

void on_global_remove(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {on_global, on_global_remove};

}  // namespace

std::string connection_failure(wl_display* display) {
  const int error = wl_display_get_error(display);
  // EPROTO means the compositor sent a protocol error, so the interface and code behind it can be
  // asked for; other errors carry no such details.
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    const std::uint32_t code = wl_display_get_protocol_error(display, &interface, nullptr);
    if (interface == &zwp_virtual_keyboard_manager_v1_interface &&
        code == ZWP_VIRTUAL_KEYBOARD_MANAGER_V1_ERROR_UNAUTHORIZED)
      return "the compositor does not allow this program a virtual keyboard";
    return "the compositor rejected a request (" +
           std::string(interface ? interface->name : "unknown interface") + " error " +
           std::to_string(code) + ")";
  }
  // With no error recorded on the display, EPIPE stands in so that the text still names a reason.
  return "the connection to the compositor is lost (" +
         std::string(std::strerror(error != 0 ? error : EPIPE)) + ")";
}

std::expected<VirtualKeyboardConnection, std::string> connect_virtual_keyboard(
    const std::string& display_name) {
  DisplayPtr display(wl_display_connect(display_name.c_str()));
  if (!display)
    return std::unexpected("no Wayland compositor answers at WAYLAND_DISPLAY=" + display_name +
                           " (" + std::strerror(errno) + ")");
  // Declared after `display`, so an early return destroys the bound proxies before the display
  // disconnects.
  Globals globals;
  {
    // Destroyed right after the globals are bound, so no later announcement reaches `globals`.
    std::unique_ptr<wl_registry, RegistryDestroy> registry(wl_display_get_registry(display.get()));
    wl_registry_add_listener(registry.get(), &kRegistryListener, &globals);
    // One round trip is enough: the compositor announces its existing globals before it answers
    // the sync request, so on_global() has seen them all by then.
    if (wl_display_roundtrip(display.get()) < 0)
      return std::unexpected(connection_failure(display.get()));
  }
  if (!globals.manager)
    return std::unexpected(
        "the compositor offers no virtual keyboard (zwp_virtual_keyboard_manager_v1)");
  if (!globals.seat) return std::unexpected("the compositor offers no seat");
  VirtualKeyboardPtr keyboard(zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
      globals.manager.get(), globals.seat.get()));
  if (!keyboard) return std::unexpected("cannot create a virtual keyboard");
  return VirtualKeyboardConnection{std::move(display), std::move(globals.seat),
                                   std::move(globals.manager), std::move(keyboard)};
}

}  // namespace sonorix::platform::wl
