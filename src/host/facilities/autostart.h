#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_config.h"
#include "core/command_result.h"
#include "core/json.h"

namespace sonorix::host {

// Start at login through an XDG autostart entry, $XDG_CONFIG_HOME/autostart/<product>.desktop,
// that starts this program's own executable without arguments. The entry carries the same name,
// comment and icon as the installed desktop entry (both come from the identity).
//
// Operations: "enable" -> null, "disable" -> null (nothing to do when there is no entry),
// "is_enabled" -> bool (the entry exists, starts this executable, and is not hidden or switched
// off).
class Autostart {
 public:
  explicit Autostart(const core::Identity& identity = core::kIdentity,
                     std::filesystem::path executable = own_executable(),
                     std::filesystem::path config_home = default_config_home());

  core::CommandResult handle(std::string_view op, const Json& args);

  std::expected<void, std::string> enable() const;
  std::expected<void, std::string> disable() const;
  bool is_enabled() const;

  std::filesystem::path entry_path() const;

  // The command that started the program: the `sonorix` command, which names itself in
  // SONORIX_LAUNCHER when it starts the application; else the running program, from
  // /proc/self/exe (empty when it cannot be read; when the file was replaced while the program
  // runs, a package upgrade, the path of the new file).
  static std::filesystem::path own_executable();
  // `link_target` of /proc/self/exe without the kernel's " (deleted)" mark, when the file it
  // names is gone.
  static std::filesystem::path current_executable(const std::filesystem::path& link_target);
  static std::filesystem::path default_config_home();

 private:
  core::Identity identity_;
  std::filesystem::path executable_;
  std::filesystem::path config_home_;
};

}  // namespace sonorix::host
