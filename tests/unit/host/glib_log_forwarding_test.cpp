#include "host/glib_log_forwarding.h"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "logging/line_tap.h"

namespace sonorix::host {
namespace {

// GTK's and WebKit's own warnings reach the log with their domain; debug messages only where
// G_MESSAGES_DEBUG asks for them, as GLib's own writer does.
TEST(GlibLogForwarding, WarningsAndCriticalsReachTheLogWithTheirDomain) {
  g_unsetenv("G_MESSAGES_DEBUG");
  forward_glib_log();
  const logging::LineTap log;
  g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "MESSAGE", "Theme parsing error: %s", "gtk.css:1");
  g_log("WebKit", G_LOG_LEVEL_CRITICAL, "webkit_web_view_load_uri: assertion '%s' failed", "uri");
  g_log("Gdk", G_LOG_LEVEL_MESSAGE, "a message");
  g_log("Gdk", G_LOG_LEVEL_DEBUG, "a debug message nobody asked for");
  EXPECT_THAT(log.messages(),
              ::testing::ElementsAre("Gtk: Theme parsing error: gtk.css:1",
                                     "WebKit: webkit_web_view_load_uri: assertion 'uri' failed",
                                     "Gdk: a message"));
}

}  // namespace
}  // namespace sonorix::host
