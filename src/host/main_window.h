#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <span>
#include <string>

#include "core/app_config.h"

namespace sonorix::host {

struct MainWindow {
  GtkWindow* window;
  WebKitWebView* view;
};

struct MainWindowOptions {
  WebKitWebContext* context;
  std::span<const unsigned char> icon_png;
  bool automation;  // the view is driven by WebDriver
};

// Creates the window from its definition: undecorated, transparent, not resizable, with the
// compiled-in icon, and starts loading the entry page from the application's own origin.
std::expected<MainWindow, std::string> create_main_window(const core::WindowDefinition& definition,
                                                          const MainWindowOptions& options);

}  // namespace sonorix::host
