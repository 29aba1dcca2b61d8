/*
 * Adds a custom keyboard shortcut to GNOME's settings. GNOME keeps one in two places: an entry at
 * a path of its own with name, command and binding, and a list of the paths in use. The schemas
 * and the key combination are checked before anything is written; then the entry is filled in
 * before its path is listed.
 */
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop_shortcut.h"

namespace sonorix::platform {
namespace {

constexpr const char* kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kCustomKeybinding =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kCustomPathRoot =
    "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using SettingsPtr = std::unique_ptr<GSettings, ObjectUnref>;

struct SchemaUnref {
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
using SchemaPtr = std::unique_ptr<GSettingsSchema, SchemaUnref>;

// The source is null where no schemas are installed at all. Looking first matters because GLib
// ends the program when settings are created for a schema it cannot find.
SchemaPtr find_schema(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  return SchemaPtr(source != nullptr ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr);
}

// Whether GTK reads the text as one key with modifiers, as GNOME's settings do.
bool is_combination(const std::string& binding) {
  guint key = 0;
  GdkModifierType modifiers{};
  // GTK sets the key to 0 for a text it cannot parse. Only the key is tested, so a single key
  // without modifiers passes too.
  gtk_accelerator_parse(binding.c_str(), &key, &modifiers);
  return key != 0;
}

std::vector<std::string> string_list(GSettings* settings, const char* key) {
  std::vector<std::string> list;
  gchar** values = g_settings_get_strv(settings, key);
  for (gchar** value = values; value != nullptr && *value != nullptr; ++value)
    list.emplace_back(*value);
  g_strfreev(values);
  return list;
}

bool set_string_list(GSettings* settings, const char* key, const std::vector<std::string>& list) {
  // Borrows the strings of the list, which outlives the call; GLib finds the end by the null
  // pointer.
  std::vector<const gchar*> values;
  for (const auto& value : list) values.push_back(value.c_str());
  values.push_back(nullptr);
  return g_settings_set_strv(settings, key, values.data());
}

}  // namespace

std::expected<void, std::string> add_gnome_custom_shortcut(const DesktopShortcut& shortcut) {
  SchemaPtr media_keys = find_schema(kMediaKeys);
  SchemaPtr custom = find_schema(kCustomKeybinding);
  if (!media_keys || !custom)
    return std::unexpected(std::string(
        "GNOME's keyboard settings are not installed here: add the shortcut in your desktop's "
        "keyboard settings"));
  if (!is_combination(shortcut.binding))
    return std::unexpected("\"" + shortcut.binding + "\" is no key combination GNOME can use");

  // The id alone decides the path, so adding a shortcut with the same id again overwrites its
  // entry. The closing slash is required of a settings path.
  const std::string path = std::string(kCustomPathRoot) + shortcut.id + "/";
  SettingsPtr entry(g_settings_new_full(custom.get(), nullptr, path.c_str()));
  const bool written = g_settings_set_string(entry.get(), "name", shortcut.name.c_str()) &&
                       g_settings_set_string(entry.get(), "command", shortcut.command.c_str()) &&
                       g_settings_set_string(entry.get(), "binding", shortcut.binding.c_str());

  SettingsPtr list_settings(g_settings_new_full(media_keys.get(), nullptr, nullptr));
  auto paths = string_list(list_settings.get(), "custom-keybindings");
  bool listed = true;
  // Keeps a repeated call from listing the path twice.
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
    paths.push_back(path);
    listed = set_string_list(list_settings.get(), "custom-keybindings", paths);
  }
  // Writes may still be under way when the setters return; this waits for them, so they are not
  // lost if the process ends soon after.
  g_settings_sync();
  if (!written || !listed)
    return std::unexpected(std::string("GNOME's keyboard settings cannot be changed right now"));
  return {};
}

}  // namespace sonorix::platform
