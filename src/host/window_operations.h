#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "core/command_result.h"

namespace sonorix::platform {
class NativeWindow;
}

namespace sonorix::host {

// The host's own window operations that the page may call ("set_size", "center", queries...).
// Sizes and positions the page sends or reads are physical pixels.
class WindowOperations {
 public:
  // `native` brings the window forward the way the overlay expects (its place kept, the focus
  // accepted again after overlay mode).
  WindowOperations(GtkWindow* window, platform::NativeWindow* native);

  core::CommandResult call(std::string_view operation, const Json& args);

 private:
  core::CommandResult set_size(const Json& args);
  core::CommandResult center();
  core::CommandResult set_resizable(const Json& args);
  core::CommandResult start_dragging();
  core::CommandResult show_and_focus();
  core::CommandResult monitor_info(GdkMonitor* monitor) const;
  GdkMonitor* current_monitor() const;
  int scale() const;

  GtkWindow* window_;  // weak: cleared when the window is destroyed
  platform::NativeWindow* native_;
  int width_;  // logical size last asked for
  int height_;
  int overlay_width_;  // the window opens at the overlay's size
  int overlay_height_;
};

}  // namespace sonorix::host
