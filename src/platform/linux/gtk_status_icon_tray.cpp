/*
 * Shows a tray icon and turns its GTK button signals into TrayIconEvent values for the on_event
 * callback. Presses and releases both arrive in on_button, which reports them first and then, if
 * so configured, opens the menu on a left release. Other buttons pass on to GTK, whose popup-menu
 * signal opens the same menu through on_popup_menu.
 */
#include "platform/linux/gtk_status_icon_tray.h"

// GtkStatusIcon is deprecated in GTK 3 but is still the XEmbed tray icon of X11 desktops.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace sonorix::platform::linux_tray {
namespace {

MouseButton button_of(guint button) {
  switch (button) {
    case 1:
      return MouseButton::Left;
    case 2:
      return MouseButton::Middle;
    case 3:
      return MouseButton::Right;
    default:
      return MouseButton::Other;
  }
}

}  // namespace

GtkStatusIconTray::GtkStatusIconTray(GdkPixbuf* image, GtkTrayMenu& menu,
                                     bool left_click_opens_menu,
                                     std::function<void(const TrayIconEvent&)> on_event)
    : icon_(gtk_status_icon_new_from_pixbuf(image)),
      menu_(menu),
      left_click_opens_menu_(left_click_opens_menu),
      on_event_(std::move(on_event)) {
  gtk_status_icon_set_name(icon_, kIconName);
  g_signal_connect(icon_, "button-press-event", G_CALLBACK(&GtkStatusIconTray::on_button), this);
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(&GtkStatusIconTray::on_button), this);
  g_signal_connect(icon_, "popup-menu", G_CALLBACK(&GtkStatusIconTray::on_popup_menu), this);
}

GtkStatusIconTray::~GtkStatusIconTray() {
  // The handlers carry a raw this, so they go before the icon is hidden and released; otherwise an
  // icon kept alive by another reference could call into a destroyed object.
  g_signal_handlers_disconnect_by_data(icon_, this);
  gtk_status_icon_set_visible(icon_, FALSE);
  g_object_unref(icon_);
}

void GtkStatusIconTray::set_visible(bool visible) {
  gtk_status_icon_set_visible(icon_, visible ? TRUE : FALSE);
}

gboolean GtkStatusIconTray::on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto* tray = static_cast<GtkStatusIconTray*>(self);
  TrayIconEvent out;
  out.button = button_of(event->button);
  out.kind = event->type == GDK_2BUTTON_PRESS ? TrayIconEvent::Kind::DoubleClick
                                              : TrayIconEvent::Kind::Click;
  out.state = event->type == GDK_BUTTON_RELEASE ? ButtonState::Up : ButtonState::Down;
  // GDK also sends the third press of a triple click as an ordinary press, which is reported as a
  // Click, so this extra event is dropped.
  if (event->type == GDK_3BUTTON_PRESS) return TRUE;
  if (tray->on_event_) tray->on_event_(out);
  const bool left_release = out.button == MouseButton::Left && out.state == ButtonState::Up &&
                            out.kind == TrayIconEvent::Kind::Click;
  if (left_release && tray->left_click_opens_menu_) {
    tray->menu_.popup(reinterpret_cast<const GdkEvent*>(event));
  }
  // Left presses stop here, so GTK's own "activate" never fires; the rest goes on to
  // "popup-menu".
  return out.button == MouseButton::Left ? TRUE : FALSE;
}

void GtkStatusIconTray::on_popup_menu(GtkStatusIcon*, guint, guint, gpointer self) {
  auto* tray = static_cast<GtkStatusIconTray*>(self);
  // This is a copy that must be freed here, or null when no event is being handled; popup then
  // receives null.
  GdkEvent* current = gtk_get_current_event();
  tray->menu_.popup(current);
  if (current != nullptr) gdk_event_free(current);
}

}  // namespace sonorix::platform::linux_tray

G_GNUC_END_IGNORE_DEPRECATIONS
