/*
 * Answers whether a page may call a host operation, from a fixed allow list. The outer map leads
 * from a facility to the set of operation names granted in it, and the answer is true only when
 * both names are found. Anything not listed is refused, so a new host operation needs an entry
 * here before it counts as granted. The views refer to string literals, which live as long as the
 * program, and the map is const once built.
 */
#include "core/permissions.h"

#include <map>
#include <set>

namespace sonorix::core {
namespace {

using Grants = std::map<std::string_view, std::set<std::string_view>>;

// One grant, for the window "main" and the application's own pages only.
const Grants kGrants = {
    {"window",
     {"available_monitors",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "theme",
      "title",
      "internal_toggle_maximize",
      "center",
      "hide",
      "set_always_on_top",
      "set_focus",
      "set_resizable",
      "set_size",
      "show",
      "start_dragging"}},
    {"store",
     {"load", "get_store", "get", "set", "has", "delete", "keys", "values", "entries", "length",
      "clear", "reset", "reload", "save"}},
    {"autostart", {"enable", "disable", "is_enabled"}},
    {"opener", {"open_url", "reveal_item_in_dir", "open_log_folder"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"global-shortcut", {"register"}},
    {"app",
     {"version", "name", "identifier", "bundle_type", "register_listener", "remove_listener"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"menu", {"new",
              "append",
              "prepend",
              "insert",
              "remove",
              "remove_at",
              "items",
              "get",
              "popup",
              "create_default",
              "set_as_app_menu",
              "set_as_window_menu",
              "text",
              "set_text",
              "is_enabled",
              "set_enabled",
              "set_accelerator",
              "is_checked",
              "set_checked",
              "set_icon"}},
    {"path",
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
      "is_absolute"}},
    {"process", {"exit"}},
    {"resources", {"close"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
      "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
    {"webview", {"webview_position", "webview_size", "internal_toggle_devtools"}},
};

}  // namespace

// Names must match exactly, including case and the hyphen in "global-shortcut". The map is built
// during static initialization, so this must not be called from another file's static
// initializers.
bool is_host_operation_granted(std::string_view facility, std::string_view operation) {
  auto grant = kGrants.find(facility);
  // The facility is tested first, since end() can't be dereferenced. Grants don't carry over
  // between facilities: "set_title" is granted for "tray" but not for "window".
  return grant != kGrants.end() && grant->second.contains(operation);
}

}  // namespace sonorix::core
