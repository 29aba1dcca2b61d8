// The key repeat of GNOME's keyboard settings, which mutter follows.
#include <gio/gio.h>

#include "platform/key_repeat.h"

namespace sonorix::platform {
namespace {

constexpr const char* kKeyboardSchema = "org.gnome.desktop.peripherals.keyboard";

}  // namespace

KeyRepeatTiming desktop_key_repeat() {
  KeyRepeatTiming timing;
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, kKeyboardSchema, TRUE) : nullptr;
  // This test and the next keep the defaults and must come before the settings are opened: GLib
  // ends the program on a missing schema or key.
  if (schema == nullptr) return timing;
  // Both keys are required, so a timing is never half from the desktop and half from the defaults.
  const bool complete = g_settings_schema_has_key(schema, "delay") &&
                        g_settings_schema_has_key(schema, "repeat-interval");
  g_settings_schema_unref(schema);
  if (!complete) return timing;
  GSettings* settings = g_settings_new(kKeyboardSchema);
  // GNOME stores both values as unsigned milliseconds, so they need no conversion.
  timing.delay = std::chrono::milliseconds(g_settings_get_uint(settings, "delay"));
  timing.interval = std::chrono::milliseconds(g_settings_get_uint(settings, "repeat-interval"));
  g_object_unref(settings);
  return timing;
}

}  // namespace sonorix::platform
