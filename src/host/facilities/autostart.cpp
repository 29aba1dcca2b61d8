/*
 * Turns start at login on and off by writing, deleting and reading one desktop entry file.
 * handle() routes an operation name to enable(), disable() or is_enabled(). The on/off state is
 * not held in memory: each query reads the file again, so an edit made by another program counts.
 * enable() quotes the program path and is_enabled() undoes that quoting, so the two must stay
 * matched.
 */
#include "host/facilities/autostart.h"

#include <cstdlib>
#include <system_error>
#include <utility>

#include "host/facilities/desktop_exec.h"
#include "host/facilities/file_io.h"
#include "host/facilities/glib_handles.h"
#include "host/facilities/xdg_dirs.h"

namespace sonorix::host {
namespace {

constexpr const char* kGroup = "Desktop Entry";

std::unexpected<std::string> enable_error(const std::string& reason) {
  return std::unexpected("Failed to enable autostart: " + reason);
}

// A boolean key of the entry, or `fallback` when it is absent or not a boolean.
bool entry_flag(GKeyFile* file, const char* key, bool fallback) {
  ErrorPtr error;
  // ErrorOut is a temporary that hands its GError to `error` when this statement ends, so `error`
  // can be tested on the next line.
  const gboolean value = g_key_file_get_boolean(file, kGroup, key, ErrorOut(error));
  return error ? fallback : value != FALSE;
}

}  // namespace

Autostart::Autostart(const core::Identity& identity, std::filesystem::path executable,
                     std::filesystem::path config_home)
    : identity_(identity),
      executable_(std::move(executable)),
      config_home_(std::move(config_home)) {}

std::filesystem::path Autostart::own_executable() {
  std::error_code error;
  // Only an absolute path that exists is taken from the variable; a relative one would depend on
  // the working directory at login.
  if (const char* launcher = std::getenv("SONORIX_LAUNCHER");
      launcher != nullptr && *launcher == '/' && std::filesystem::exists(launcher, error))
    return launcher;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : current_executable(path);
}

std::filesystem::path Autostart::current_executable(const std::filesystem::path& link_target) {
  // The kernel marks a replaced executable (an upgrade while running) with this suffix; the
  // program to start at the next login is the new file at the original path.
  constexpr std::string_view kDeleted = " (deleted)";
  const std::string text = link_target.string();
  std::error_code error;
  // A path that really ends in the mark still exists and is returned as it is; otherwise
  // "/usr/bin/app (deleted)" loses its last 10 characters and becomes "/usr/bin/app".
  if (!text.ends_with(kDeleted) || std::filesystem::exists(link_target, error)) return link_target;
  return text.substr(0, text.size() - kDeleted.size());
}

std::filesystem::path Autostart::default_config_home() { return user_config_home(); }

std::filesystem::path Autostart::entry_path() const {
  return config_home_ / "autostart" / (std::string(identity_.product_name) + ".desktop");
}

std::expected<void, std::string> Autostart::enable() const {
  // Also refuses the empty path that own_executable() gives when the link cannot be read.
  if (!executable_.is_absolute()) return enable_error("the program's own path is unknown");
  auto exec = quote_exec_argument(executable_.string());
  if (!exec) return enable_error(exec.error());

  KeyFilePtr entry(g_key_file_new());
  g_key_file_set_string(entry.get(), kGroup, "Type", "Application");
  g_key_file_set_string(entry.get(), kGroup, "Name", identity_.product_name);
  g_key_file_set_string(entry.get(), kGroup, "Comment", identity_.comment);
  g_key_file_set_string(entry.get(), kGroup, "Icon", identity_.identifier);
  // GLib escapes the value once more when it serializes the file: a$b is quoted as "a\$b" and
  // stored as "a\\$b". g_key_file_get_string() in is_enabled() undoes this outer layer.
  g_key_file_set_string(entry.get(), kGroup, "Exec", exec->c_str());
  g_key_file_set_boolean(entry.get(), kGroup, "Terminal", FALSE);
  g_key_file_set_boolean(entry.get(), kGroup, "StartupNotify", FALSE);
  g_key_file_set_boolean(entry.get(), kGroup, "X-GNOME-Autostart-enabled", TRUE);
  gsize length = 0;
  GCharPtr text(g_key_file_to_data(entry.get(), &length, nullptr));

  const auto path = entry_path();
  if (auto dir = create_private_directories(path.parent_path()); !dir) {
    return enable_error(dir.error());
  }
  if (auto written = write_file_atomically(path, std::string_view(text.get(), length), 0644);
      !written) {
    return enable_error(written.error());
  }
  return {};
}

std::expected<void, std::string> Autostart::disable() const {
  std::error_code error;
  // remove() reports a missing file through its return value, not through `error`, so switching
  // off twice succeeds.
  std::filesystem::remove(entry_path(), error);
  if (error) return std::unexpected("Failed to disable autostart: " + error.message());
  return {};
}

bool Autostart::is_enabled() const {
  KeyFilePtr entry(g_key_file_new());
  ErrorPtr error;
  if (!g_key_file_load_from_file(entry.get(), entry_path().c_str(), G_KEY_FILE_NONE,
                                 ErrorOut(error))) {
    return false;
  }
  if (entry_flag(entry.get(), "Hidden", false)) return false;
  // An entry without this key counts as switched on; it takes an explicit false to turn it off.
  if (!entry_flag(entry.get(), "X-GNOME-Autostart-enabled", true)) return false;
  GCharPtr exec(g_key_file_get_string(entry.get(), kGroup, "Exec", nullptr));
  if (!exec) return false;
  const auto program = exec_program(exec.get());
  // An Exec of "" decodes to an empty program, which would equal an unknown executable path
  // without the empty() test.
  return program && !executable_.empty() && *program == executable_.string();
}

core::CommandResult Autostart::handle(std::string_view op, const Json&) {
  if (op == "is_enabled") return is_enabled();
  std::expected<void, std::string> done;
  if (op == "enable") {
    done = enable();
  } else if (op == "disable") {
    done = disable();
  } else {
    return core::command_error("Unknown autostart operation: " + std::string(op));
  }
  if (!done) return core::command_error(done.error());
  return Json(nullptr);
}

}  // namespace sonorix::host
