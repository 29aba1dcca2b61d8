/*
 * Runs a program synchronously through GLib and returns its stdout, or an empty string when it
 * cannot be started.
 */
#include "subprocess.h"

#include <glib.h>

namespace sonorix::secrets::testing {

std::string run(const std::vector<std::string>& argv) {
  std::vector<gchar*> args;
  for (const auto& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
  args.push_back(nullptr);
  gchar* out = nullptr;
  // The exit status is not collected, so a program that fails still has its output returned.
  if (!g_spawn_sync(nullptr, args.data(), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, &out, nullptr, nullptr, nullptr))
    return "";
  std::string text = out != nullptr ? out : "";
  g_free(out);
  return text;
}

}  // namespace sonorix::secrets::testing
