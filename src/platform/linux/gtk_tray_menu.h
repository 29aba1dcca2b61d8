#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tray.h"

namespace sonorix::platform::linux_tray {

// The tray's context menu as a GTK popup, for the XEmbed icon and for hosts that ask the item to
// show its own menu.
class GtkTrayMenu {
 public:
  GtkTrayMenu(const std::vector<TrayMenuItem>& items,
              std::function<void(std::string_view)> on_item);
  ~GtkTrayMenu();
  GtkTrayMenu(const GtkTrayMenu&) = delete;
  GtkTrayMenu& operator=(const GtkTrayMenu&) = delete;

  // Opens the menu at the mouse pointer; `trigger` is the event that asked for it, if any.
  void popup(const GdkEvent* trigger);

 private:
  static void on_activate(GtkMenuItem* item, gpointer self);

  GtkWidget* menu_;
  std::vector<std::string> ids_;
  std::function<void(std::string_view)> on_item_;
};

}  // namespace sonorix::platform::linux_tray
