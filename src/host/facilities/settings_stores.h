#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/command_result.h"
#include "core/json.h"

namespace sonorix::host {

// The key-value settings store: JSON object files in the app's data folder, one shared in-memory
// copy per file for every caller, loaded on first use and written only by "save".
//
// Operations (every one takes `path`, a plain file name such as "settings.json"):
//   load                     -> null (reads the file unless it is already in memory)
//   get_store                -> the path once the file is in memory, else null
//   get {key}                -> the value or null     has {key}    -> bool
//   set {key, value}         -> null (memory only)    delete {key} -> bool (whether it existed)
//   keys, values, entries ([[key, value], ...]), length
//   clear, reset             -> null (empty object; the defaults are empty)
//   reload                   -> null (re-reads the file, dropping unsaved changes)
//   save                     -> null (writes the whole object atomically)
// Safe to call from any thread.
class SettingsStores {
 public:
  explicit SettingsStores(std::filesystem::path data_dir);
  ~SettingsStores();
  SettingsStores(const SettingsStores&) = delete;
  SettingsStores& operator=(const SettingsStores&) = delete;

  core::CommandResult handle(std::string_view op, const Json& args);

  // $XDG_DATA_HOME/com.sonorix.app, or ~/.local/share/com.sonorix.app.
  static std::filesystem::path default_data_dir();

  const std::filesystem::path& data_dir() const { return data_dir_; }

 private:
  struct Store;
  Store& store_named(const std::string& name);

  std::filesystem::path data_dir_;
  std::mutex stores_mutex_;
  std::map<std::string, std::unique_ptr<Store>> stores_;
};

}  // namespace sonorix::host
