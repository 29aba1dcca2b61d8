// A bare WebKitGTK window for the benchmarks that compare against WebKit itself: 400×95, one
// web view that draws in software (the app's setting), showing `html`. Prints "<name>:
// page-loaded" on standard error once the page has loaded, then runs until the window closes.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

inline int run_bare_webview(const char* html, const char* base_uri, const char* name) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 95);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  std::string loaded = std::string(name) + ": page-loaded\n";
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer message) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     std::fputs(static_cast<const std::string*>(message)->c_str(), stderr);
                     std::fflush(stderr);
                   }),
                   &loaded);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_html(view, html, base_uri);

  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
