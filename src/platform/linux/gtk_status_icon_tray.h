#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/linux/gtk_tray_menu.h"
#include "platform/tray.h"

namespace sonorix::platform::linux_tray {

// The XEmbed system-tray icon (GtkStatusIcon), used while no StatusNotifierItem host runs. It
// reports raw clicks to the icon handler and opens the menu on the desktop's context-menu
// gesture (and on a left click when asked to).
class GtkStatusIconTray {
 public:
  GtkStatusIconTray(GdkPixbuf* image, GtkTrayMenu& menu, bool left_click_opens_menu,
                    std::function<void(const TrayIconEvent&)> on_event);
  ~GtkStatusIconTray();
  GtkStatusIconTray(const GtkStatusIconTray&) = delete;
  GtkStatusIconTray& operator=(const GtkStatusIconTray&) = delete;

  void set_visible(bool visible);

  // The X window name the icon's tray window carries, to find it on the screen.
  static constexpr const char* kIconName = "sonorix-tray";

 private:
  static gboolean on_button(GtkStatusIcon* icon, GdkEventButton* event, gpointer self);
  static void on_popup_menu(GtkStatusIcon* icon, guint button, guint time, gpointer self);

  GtkStatusIcon* icon_;
  GtkTrayMenu& menu_;
  bool left_click_opens_menu_;
  std::function<void(const TrayIconEvent&)> on_event_;
};

}  // namespace sonorix::platform::linux_tray
