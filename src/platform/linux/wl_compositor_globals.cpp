/*
 * Lists the interfaces the Wayland compositor offers, over a short-lived connection of its own;
 * the listener fills the list while the roundtrip runs.
 */
#include <wayland-client.h>

#include "platform/compositor_globals.h"

namespace sonorix::platform {
namespace {

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kListener{on_global, on_global_remove};

}  // namespace

std::vector<std::string> wayland_global_interfaces() {
  std::vector<std::string> interfaces;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return interfaces;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, &interfaces);
  // The roundtrip returns once the compositor has handled the registry request, so its globals
  // have been announced by then. A failure discards a partial list.
  if (wl_display_roundtrip(display) < 0) interfaces.clear();
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return interfaces;
}

}  // namespace sonorix::platform
