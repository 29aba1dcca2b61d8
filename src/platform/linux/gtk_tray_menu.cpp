/*
 * Builds a GTK menu once from a list of items and turns an activated entry back into its item id.
 * Each entry carries its position in ids_ as object data, and on_activate uses that position to
 * find the id for the callback. The entries keep a raw pointer to this object, so it must stay at
 * one address.
 */
#include "platform/linux/gtk_tray_menu.h"

namespace sonorix::platform::linux_tray {
namespace {
constexpr const char* kIndexKey = "sonorix-item-index";
}

GtkTrayMenu::GtkTrayMenu(const std::vector<TrayMenuItem>& items,
                         std::function<void(std::string_view)> on_item)
    : menu_(GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))), on_item_(std::move(on_item)) {
  ids_.reserve(items.size());
  for (const auto& item : items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
    gtk_widget_set_sensitive(entry, item.enabled ? TRUE : FALSE);
    // Read before the push_back below, so the first entry stores 0 and later finds ids_[0].
    g_object_set_data(G_OBJECT(entry), kIndexKey, GSIZE_TO_POINTER(ids_.size()));
    g_signal_connect(entry, "activate", G_CALLBACK(&GtkTrayMenu::on_activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), entry);
    ids_.push_back(item.id);
  }
  gtk_widget_show_all(menu_);
}

GtkTrayMenu::~GtkTrayMenu() {
  // The reference sunk in the constructor keeps the widget valid through the destroy; the unref
  // then drops it.
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
}

void GtkTrayMenu::popup(const GdkEvent* trigger) {
  if (trigger != nullptr) {
    gtk_menu_popup_at_pointer(GTK_MENU(menu_), trigger);
    return;
  }
  // A request over D-Bus carries no event to anchor the menu to; the older call places it at
  // the pointer without one.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_menu_popup(GTK_MENU(menu_), nullptr, nullptr, nullptr, nullptr, 0, GDK_CURRENT_TIME);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void GtkTrayMenu::on_activate(GtkMenuItem* item, gpointer self) {
  auto* menu = static_cast<GtkTrayMenu*>(self);
  const std::size_t index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), kIndexKey));
  if (index < menu->ids_.size() && menu->on_item_) menu->on_item_(menu->ids_[index]);
}

}  // namespace sonorix::platform::linux_tray
