#pragma once

namespace sonorix::host {

// Sends the messages of GLib, GTK and WebKit (warnings, criticals, and debug messages where
// G_MESSAGES_DEBUG asks for them) through the one logger, so that they reach the log file too,
// with the domain that wrote them. Call once, before the first window.
void forward_glib_log();

}  // namespace sonorix::host
