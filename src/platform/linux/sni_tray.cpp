/*
 * Shows the tray icon as a D-Bus StatusNotifierItem and switches to an XEmbed icon when that can't
 * work. Creation decodes the image, then exports the item object and its menu and requests a bus
 * name. The rest is driven by callbacks: owning the name starts a watch for the watcher, its
 * appearance triggers a registration call, and the outcome of that call hides or shows the
 * fallback. Host method calls become icon events for the handlers in the spec. Callbacks get the
 * tray as a raw pointer, so the destructor has to stop them before the members go.
 */
#include "platform/linux/sni_tray.h"

#include <gdk/gdkx.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/linux/sni_tray_interface.h"
#include "platform/linux/sni_tray_pixmap.h"

namespace sonorix::platform::linux_tray {
namespace {

// The process id separates programs and the counter separates icons within one, so process 4321
// gets "org.kde.StatusNotifierItem-4321-1" and then "-2".
std::string next_bus_name() {
  static std::atomic<int> counter{0};
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

GObjectPtr<GDBusConnection> session_bus() {
  return GObjectPtr<GDBusConnection>(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

}  // namespace

// The menu is built from spec_ and not from the moved-from parameter, which relies on spec_ being
// declared before gtk_menu_. The lambda captures this, so the tray has to stay at one address.
SniTray::SniTray(TrayIconSpec spec, GObjectPtr<GdkPixbuf> image)
    : spec_(std::move(spec)),
      image_(std::move(image)),
      gtk_menu_(spec_.menu, [this](std::string_view id) {
        if (spec_.on_menu_item) spec_.on_menu_item(id);
      }) {
  spec_.icon_png = {};  // the caller's bytes are not kept
}

std::expected<std::unique_ptr<SniTray>, std::string> SniTray::create(TrayIconSpec spec) {
  auto image = decode_png(spec.icon_png);
  if (!image) return std::unexpected(image.error());
  std::unique_ptr<SniTray> tray(new SniTray(std::move(spec), std::move(*image)));
  auto bus = session_bus();
  if (!bus) {
    tray->use_fallback(true);  // no session bus: only the XEmbed tray can show the icon
    return tray;
  }
  // On failure the half-built tray is destroyed here. Its destructor skips the ids that are still
  // 0.
  if (auto published = tray->publish(bus.get()); !published)
    return std::unexpected(published.error());
  return tray;
}

std::expected<void, std::string> SniTray::publish(GDBusConnection* bus) {
  // The caller keeps its own reference, so the tray takes a second one.
  bus_.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
  GError* raw_error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemIntrospection, &raw_error);
  GErrorPtr error(raw_error);
  if (node == nullptr)
    return std::unexpected("Failed to create the tray icon: " + std::string(error->message));
  static const GDBusInterfaceVTable vtable{
      &SniTray::on_method, &SniTray::on_get_property, nullptr, {}};
  raw_error = nullptr;
  // The object is exported before the name is requested, so a host that sees the name finds the
  // item already there. GLib keeps its own reference to the interface description, which lets the
  // node be released right after.
  object_id_ = g_dbus_connection_register_object(bus_.get(), kItemPath, node->interfaces[0],
                                                 &vtable, this, nullptr, &raw_error);
  g_dbus_node_info_unref(node);
  error.reset(raw_error);
  if (object_id_ == 0)
    return std::unexpected("Failed to create the tray icon: " + std::string(error->message));

  menu_server_ =
      std::make_unique<SniMenuServer>(kMenuPath, spec_.menu, [this](std::string_view id) {
        if (spec_.on_menu_item) spec_.on_menu_item(id);
      });
  bus_name_ = next_bus_name();
  // DO_NOT_QUEUE makes a name that is already taken end in on_name_lost instead of waiting for it.
  // Both callbacks arrive through the main loop, so create() can return before the name is owned.
  owner_id_ = g_bus_own_name_on_connection(
      bus_.get(), bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      &SniTray::on_name_acquired, &SniTray::on_name_lost, this, nullptr);
  return {};
}

SniTray::~SniTray() {
  // A registration call may still be in flight. Once cancelled, it finishes with
  // G_IO_ERROR_CANCELLED, and on_registered then returns without touching the destroyed tray.
  g_cancellable_cancel(cancellable_.get());
  if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
  if (owner_id_ != 0) g_bus_unown_name(owner_id_);
  if (object_id_ != 0) g_dbus_connection_unregister_object(bus_.get(), object_id_);
  menu_server_.reset();
  fallback_.reset();
  // Blocks until queued outgoing messages are written, so they are not lost if the process exits
  // next.
  if (bus_) g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
}

void SniTray::use_fallback(bool on) {
  // The XEmbed tray exists only on X11 displays; a Wayland session has StatusNotifierItem hosts
  // or no tray at all.
  if (on && !fallback_ && !GDK_IS_X11_DISPLAY(gdk_display_get_default())) return;
  // The fallback is built on first need and afterwards only shown or hidden, so repeated panel
  // restarts reuse one icon. Turning it off before it exists does nothing.
  if (on && !fallback_) {
    fallback_ = std::make_unique<GtkStatusIconTray>(
        image_.get(), gtk_menu_, spec_.left_click_opens_menu, spec_.on_icon_event);
  }
  if (fallback_) fallback_->set_visible(on);
}

// The D-Bus methods report a completed click, not separate button changes, so one call is
// delivered as a Down followed by an Up.
void SniTray::send_icon_event(TrayIconEvent::Kind kind, MouseButton button) {
  if (!spec_.on_icon_event) return;
  spec_.on_icon_event({kind, button, ButtonState::Down});
  spec_.on_icon_event({kind, button, ButtonState::Up});
}

void SniTray::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                        gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  // Reply first: the handlers may run a nested loop (a popup menu) or end the process.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  using Kind = TrayIconEvent::Kind;
  // The method's coordinates are ignored. A Scroll call matches no branch and gets just the empty
  // reply.
  if (std::strcmp(method, "Activate") == 0) {
    tray->send_icon_event(Kind::Click, MouseButton::Left);
  } else if (std::strcmp(method, "SecondaryActivate") == 0) {
    tray->send_icon_event(Kind::Click, MouseButton::Middle);
  } else if (std::strcmp(method, "ContextMenu") == 0) {
    tray->send_icon_event(Kind::Click, MouseButton::Right);
    tray->gtk_menu_.popup(nullptr);
  }
}

// Returned variants are floating and GDBus takes them over. Each type has to match the signature
// in kItemIntrospection.
GVariant* SniTray::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* property, GError** error, gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  const std::string_view name = property;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string("com.sonorix.app");
  if (name == "Title") return g_variant_new_string("");
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  // With empty icon names, a host has to take the image from IconPixmap.
  if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
      name == "AttentionMovieName")
    return g_variant_new_string("");
  // Converted anew from the decoded image at each read; nothing is cached.
  if (name == "IconPixmap") return icon_pixmap_variant(tray->image_.get());
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
  // The @ in the format inserts a finished GVariant, here the empty image array, between the
  // strings.
  if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), "", "");
  if (name == "ItemIsMenu") return g_variant_new_boolean(tray->spec_.left_click_opens_menu);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  // GDBus requires the error to be set whenever a getter returns null.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return nullptr;
}

void SniTray::on_name_acquired(GDBusConnection* bus, const gchar*, gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  // The watch outlives a single acquisition, so acquiring the name again must not add a second
  // one.
  if (tray->watch_id_ != 0) return;
  // GLib first reports the current state, so without a running watcher on_watcher_vanished is
  // called and brings up the fallback.
  tray->watch_id_ = g_bus_watch_name_on_connection(bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                   &SniTray::on_watcher_appeared,
                                                   &SniTray::on_watcher_vanished, self, nullptr);
}

// Also runs when the name could not be acquired in the first place.
void SniTray::on_name_lost(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<SniTray*>(self)->use_fallback(true);
}

void SniTray::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner,
                                  gpointer self) {
  static_cast<SniTray*>(self)->register_with_watcher(owner);
}

void SniTray::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<SniTray*>(self)->use_fallback(true);
}

void SniTray::register_with_watcher(const char* watcher_owner) {
  // Addressed to the unique name of the watcher that just appeared, so the call can't reach a
  // successor that takes over the well-known name meanwhile.
  g_dbus_connection_call(bus_.get(), watcher_owner, kWatcherPath, kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                         &SniTray::on_registered, this);
}

void SniTray::on_registered(GObject* source, GAsyncResult* result, gpointer self) {
  GError* raw_error = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  GErrorPtr error(raw_error);
  // This test has to come before any use of self, because the destructor cancels the call and the
  // tray may be gone by now.
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  // A failed registration shows the XEmbed icon; a successful one hides it if it was showing.
  static_cast<SniTray*>(self)->use_fallback(error != nullptr);
}

}  // namespace sonorix::platform::linux_tray

namespace sonorix::platform {

std::expected<std::unique_ptr<TrayIcon>, std::string> make_tray_icon(TrayIconSpec spec) {
  auto tray = linux_tray::SniTray::create(std::move(spec));
  if (!tray) return std::unexpected(tray.error());
  return std::unique_ptr<TrayIcon>(std::move(*tray));
}

}  // namespace sonorix::platform
