/*
 * Gives Wayland handles single ownership through unique_ptr, with one deleter type whose overloads
 * pick the matching release call.
 */
#pragma once

#include <wayland-client.h>

#include <memory>
#include <utility>

#include "platform/linux/unique_fd.h"
#include "wlr-data-control-unstable-v1-client.h"

namespace sonorix::platform::wl {

// Releases a Wayland proxy with its protocol's destroy request, or disconnects the display.
struct WlRelease {
  void operator()(wl_display* display) const;
  void operator()(wl_registry* registry) const;
  void operator()(wl_seat* seat) const;
  void operator()(wl_callback* callback) const;
  void operator()(zwlr_data_control_manager_v1* manager) const;
  void operator()(zwlr_data_control_device_v1* device) const;
  void operator()(zwlr_data_control_source_v1* source) const;
  void operator()(zwlr_data_control_offer_v1* offer) const;
};
// The deleter holds no state. Owners that keep a display beside its proxies should declare the
// display first, since members are destroyed in reverse order.
template <typename T>
using WlOwned = std::unique_ptr<T, WlRelease>;

}  // namespace sonorix::platform::wl
