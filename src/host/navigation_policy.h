#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace sonorix::host {

// Opens a URL in the user's default browser.
using ExternalOpener = std::function<void(const std::string& url)>;

// Keeps the view on the application's own origin: navigation elsewhere, in any frame, is
// refused, and no new window is ever created. A primary-button click (without Alt or Super) on
// an http, https, mailto or tel link that targets a new window, or is clicked with Control or
// Shift held, opens the link in the default browser instead.
void install_navigation_policy(WebKitWebView* view, ExternalOpener opener);

}  // namespace sonorix::host
