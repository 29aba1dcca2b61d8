/*
 * Finds the user's base folders from the environment, with fixed fallbacks under the home folder.
 * The home folder itself falls back to the password database and finally to "/", so callers get an
 * absolute path in each case.
 */
#include "host/facilities/xdg_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace sonorix::host {
namespace {

// Relative values are invalid by the base directory rules and are ignored.
std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::filesystem::path home_from_passwd() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is not an error to getpwuid_r: it returns 0 and leaves found null, so
  // both are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return "/";
  }
  // pw_dir points into buffer, so the returned path must copy the text before buffer is destroyed.
  return found->pw_dir;
}

}  // namespace

std::filesystem::path user_home() {
  auto home = absolute_env("HOME");
  return home.empty() ? home_from_passwd() : home;
}

std::filesystem::path user_data_home() {
  auto dir = absolute_env("XDG_DATA_HOME");
  return dir.empty() ? user_home() / ".local" / "share" : dir;
}

std::filesystem::path user_config_home() {
  auto dir = absolute_env("XDG_CONFIG_HOME");
  return dir.empty() ? user_home() / ".config" : dir;
}

std::filesystem::path user_state_home() {
  auto dir = absolute_env("XDG_STATE_HOME");
  return dir.empty() ? user_home() / ".local" / "state" : dir;
}

}  // namespace sonorix::host
