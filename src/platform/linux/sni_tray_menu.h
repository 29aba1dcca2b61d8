/*
 * Declares the owner of the exported menu, its entries and the handler for chosen items. The items
 * are read once in the constructor, so later changes to the list don't reach the menu.
 */
#pragma once

#include <libdbusmenu-glib/server.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/sni_gobject_ptr.h"
#include "platform/tray.h"

namespace sonorix::platform::linux_tray {

// The tray menu published over D-Bus as com.canonical.dbusmenu, which hosts draw themselves.
class SniMenuServer {
 public:
  SniMenuServer(std::string object_path, const std::vector<TrayMenuItem>& items,
                std::function<void(std::string_view)> on_item);
  ~SniMenuServer();
  SniMenuServer(const SniMenuServer&) = delete;
  SniMenuServer& operator=(const SniMenuServer&) = delete;

  const std::string& object_path() const { return path_; }

 private:
  static void on_activated(DbusmenuMenuitem* item, guint timestamp, gpointer self);

  // Declared before server_, which is created from its text.
  std::string path_;
  GObjectPtr<DbusmenuServer> server_;
  GObjectPtr<DbusmenuMenuitem> root_;
  std::vector<GObjectPtr<DbusmenuMenuitem>> items_;
  // Runs parallel to items_: the id at a given index belongs to the entry at that index.
  std::vector<std::string> ids_;
  std::function<void(std::string_view)> on_item_;
};

}  // namespace sonorix::platform::linux_tray
