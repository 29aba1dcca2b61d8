/*
 * Installs a GLib log writer that turns each structured message into one line for the
 * application's logger. The writer drops what GLib's default writer would drop, picks the domain
 * and text out of the fields, and maps the level to a severity.
 */
#include "host/glib_log_forwarding.h"

#include <glib.h>

#include <string>

#include "logging/log.h"

namespace sonorix::host {
namespace {

logging::Severity severity_of(GLogLevelFlags level) {
  // Levels are bit flags and may carry extra bits such as the fatal flag, so they are tested by
  // mask and not by equality.
  if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) != 0) return logging::Severity::Error;
  if ((level & G_LOG_LEVEL_WARNING) != 0) return logging::Severity::Warning;
  return logging::Severity::Info;
}

GLogWriterOutput write_to_logger(GLogLevelFlags level, const GLogField* fields, gsize count,
                                 gpointer) {
  // Reporting a dropped message as handled keeps GLib from treating it as a failed write.
  if (g_log_writer_default_would_drop(level, nullptr)) return G_LOG_WRITER_HANDLED;
  std::string domain;
  std::string message;
  for (gsize i = 0; i < count; ++i) {
    const std::string_view key = fields[i].key;
    const auto* value = static_cast<const char*>(fields[i].value);
    if (value == nullptr) continue;
    // A negative length marks NUL-terminated text; otherwise the value need not end in NUL and the
    // length must be used.
    const std::string text =
        fields[i].length < 0 ? std::string(value) : std::string(value, fields[i].length);
    if (key == "GLIB_DOMAIN") domain = text;
    if (key == "MESSAGE") message = text;
  }
  logging::log(severity_of(level), (domain.empty() ? std::string() : domain + ": ") + message);
  // GLib ends the process after an error: it is written at once too, before the logger's thread
  // could lose it.
  if ((level & G_LOG_LEVEL_ERROR) != 0)
    g_log_writer_standard_streams(level, fields, count, nullptr);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

void forward_glib_log() { g_log_set_writer_func(write_to_logger, nullptr, nullptr); }

}  // namespace sonorix::host
