/*
 * Opens a URI with the desktop's default application through GIO and turns a failure into GLib's
 * message text.
 */
#include <gio/gio.h>

#include "host/facilities/glib_handles.h"
#include "host/facilities/url_opener.h"

namespace sonorix::host {

std::expected<void, std::string> launch_default_handler(const std::string& uri) {
  ErrorPtr error;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, ErrorOut(error))) {
    return std::unexpected(error_text(error));
  }
  return {};
}

}  // namespace sonorix::host
