#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "platform/linux/portal_glib.h"

// Calls to the desktop portal that answer later, through a Request object.
namespace sonorix::platform::portal {

inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// How the desktop answered a request: 0 granted, 1 dismissed by the user, 2 ended otherwise.
struct PortalResponse {
  std::uint32_t code = 2;
  GVariantPtr results;  // a{sv}
};

// Calls a portal method that answers later through a Request object, and waits for that answer.
// `parameters` builds the call's arguments from the handle token, which their options must
// carry as "handle_token". The Response is listened for on the request path the token gives
// before the call goes out, so a quick answer is never missed; a portal that makes the request
// elsewhere is followed there.
//
// The wait runs a private main context on the calling thread: the thread's own main loop does
// not run meanwhile. Fails with the reason when the call fails, the portal leaves the bus or no
// answer comes within `timeout`; the request is closed then, which takes a dialog it opened off
// the screen.
std::expected<PortalResponse, std::string> call_portal_request(
    GDBusConnection* bus, const char* interface, const char* method,
    const std::function<GVariant*(const std::string& token)>& parameters,
    std::chrono::milliseconds timeout);

// A `u` property of one of the portal's interfaces, waiting at most `timeout` for it.
std::expected<std::uint32_t, std::string> read_portal_property(GDBusConnection* bus,
                                                               const char* interface,
                                                               const char* name,
                                                               std::chrono::milliseconds timeout);

// A fresh token for a request or session handle, unique in the process: letters, digits and "_".
std::string portal_token();

}  // namespace sonorix::platform::portal
