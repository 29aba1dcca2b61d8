/*
 * Builds a dbusmenu tree from the tray items and turns activations by the host into calls of the
 * item handler. Each entry carries its position as attached data, which leads back to the item's
 * id in ids_. The server gets its root only after all entries are in place.
 */
#include "platform/linux/sni_tray_menu.h"

#include <libdbusmenu-glib/menuitem.h>

namespace sonorix::platform::linux_tray {
namespace {
constexpr const char* kIndexKey = "sonorix-item-index";
}

SniMenuServer::SniMenuServer(std::string object_path, const std::vector<TrayMenuItem>& items,
                             std::function<void(std::string_view)> on_item)
    : path_(std::move(object_path)),
      server_(dbusmenu_server_new(path_.c_str())),
      root_(dbusmenu_menuitem_new()),
      on_item_(std::move(on_item)) {
  for (const auto& item : items) {
    GObjectPtr<DbusmenuMenuitem> entry(dbusmenu_menuitem_new());
    dbusmenu_menuitem_property_set(entry.get(), DBUSMENU_MENUITEM_PROP_LABEL, item.label.c_str());
    dbusmenu_menuitem_property_set_bool(entry.get(), DBUSMENU_MENUITEM_PROP_ENABLED,
                                        item.enabled ? TRUE : FALSE);
    dbusmenu_menuitem_property_set_bool(entry.get(), DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
    // Stored before the id is pushed, so the current size is this item's index: the third item
    // gets 2, and ids_[2] is filled a few lines below.
    g_object_set_data(G_OBJECT(entry.get()), kIndexKey, GSIZE_TO_POINTER(ids_.size()));
    g_signal_connect(entry.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                     G_CALLBACK(&SniMenuServer::on_activated), this);
    // The root takes its own reference, so the one in entry can move on to items_.
    dbusmenu_menuitem_child_append(root_.get(), entry.get());
    ids_.push_back(item.id);
    items_.push_back(std::move(entry));
  }
  dbusmenu_server_set_root(server_.get(), root_.get());
}

SniMenuServer::~SniMenuServer() {
  // An entry may outlive this object if something else still holds a reference, and its signal
  // would then call into a destroyed server.
  for (auto& item : items_) g_signal_handlers_disconnect_by_data(item.get(), this);
}

void SniMenuServer::on_activated(DbusmenuMenuitem* item, guint, gpointer self) {
  auto* menu = static_cast<SniMenuServer*>(self);
  const std::size_t index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), kIndexKey));
  if (index < menu->ids_.size() && menu->on_item_) menu->on_item_(menu->ids_[index]);
}

}  // namespace sonorix::platform::linux_tray
