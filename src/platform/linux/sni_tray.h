/*
 * Declares the tray icon that lives on D-Bus, along with the state its callbacks share. An
 * instance comes only from create(), which returns it fully published or, without a session bus,
 * relying on the fallback. The static functions are GLib callbacks that receive the tray as self,
 * which is why it is neither copied nor moved.
 */
#pragma once

#include <gio/gio.h>

#include <expected>
#include <memory>
#include <string>

#include "platform/linux/gtk_status_icon_tray.h"
#include "platform/linux/gtk_tray_menu.h"
#include "platform/linux/sni_gobject_ptr.h"
#include "platform/linux/sni_tray_menu.h"
#include "platform/tray.h"

namespace sonorix::platform::linux_tray {

// A StatusNotifierItem on the session bus with its menu over com.canonical.dbusmenu. It
// registers with the StatusNotifierWatcher each time one appears (panels restart); while there
// is none, or no session bus at all, the XEmbed icon stands in.
class SniTray final : public TrayIcon {
 public:
  static std::expected<std::unique_ptr<SniTray>, std::string> create(TrayIconSpec spec);
  ~SniTray() override;
  SniTray(const SniTray&) = delete;
  SniTray& operator=(const SniTray&) = delete;

 private:
  SniTray(TrayIconSpec spec, GObjectPtr<GdkPixbuf> image);

  std::expected<void, std::string> publish(GDBusConnection* bus);
  // True shows the XEmbed icon, creating it if needed on an X11 display; false hides it.
  void use_fallback(bool on);
  void send_icon_event(TrayIconEvent::Kind kind, MouseButton button);
  void register_with_watcher(const char* watcher_owner);

  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                        gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* property, GError** error, gpointer self);
  static void on_name_acquired(GDBusConnection*, const gchar*, gpointer self);
  static void on_name_lost(GDBusConnection*, const gchar*, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner,
                                  gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer self);

  // Declared before gtk_menu_, whose constructor reads the menu from it.
  TrayIconSpec spec_;
  // Kept for the tray's whole life: the pixmap property and the fallback icon both draw on it.
  GObjectPtr<GdkPixbuf> image_;
  GtkTrayMenu gtk_menu_;
  std::unique_ptr<GtkStatusIconTray> fallback_;
  std::unique_ptr<SniMenuServer> menu_server_;
  GObjectPtr<GDBusConnection> bus_;
  // Covers the asynchronous registration call, which could otherwise finish after the tray is
  // destroyed.
  GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
  std::string bus_name_;
  // For these three GLib ids 0 means "not set up", and the destructor relies on that to undo only
  // what was done.
  guint object_id_ = 0;
  guint owner_id_ = 0;
  guint watch_id_ = 0;
};

}  // namespace sonorix::platform::linux_tray
