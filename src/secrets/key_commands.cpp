/*
 * Reads, writes and removes one secret per call, turning the store's results into command results.
 * Each function opens the entry first and reports a failed open as an error; they differ in how
 * they treat an empty key and a failure after that point.
 */
#include "secrets/key_commands.h"

namespace sonorix::secrets {
namespace {

using Entry = std::expected<std::unique_ptr<platform::CredentialEntry>, std::string>;

Entry open(platform::CredentialStore& store, std::string_view user) {
  return store.open_entry(kService, user);
}

}  // namespace

std::string user_name_for(std::string_view provider) { return std::string(provider) + "_api_key"; }

core::CommandResult read_key(platform::CredentialStore& store, std::string_view user) {
  auto entry = open(store, user);
  if (!entry) return core::command_error(entry.error());
  auto secret = (*entry)->read_secret();
  // Only a failed read becomes null, so a caller cannot tell a missing key from an unreadable one;
  // a failed open above is still an error.
  if (!secret) return Json(nullptr);
  return Json(std::move(*secret));
}

core::CommandResult store_or_remove_key(platform::CredentialStore& store, std::string_view user,
                                        std::string_view key) {
  auto entry = open(store, user);
  if (!entry) return core::command_error(entry.error());
  if (key.empty()) {
    (void)(*entry)->remove();
    // Success is reported even when the removal failed, for instance because nothing was stored,
    // so clearing a key twice gives the same answer.
    return Json(nullptr);
  }
  if (auto written = (*entry)->write_secret(key); !written)
    return core::command_error(written.error().text);
  return Json(nullptr);
}

core::CommandResult store_key(platform::CredentialStore& store, std::string_view user,
                              std::string_view key) {
  auto entry = open(store, user);
  if (!entry) return core::command_error(entry.error());
  // No check for an empty key, unlike store_or_remove_key: an empty text is written as the secret.
  if (auto written = (*entry)->write_secret(key); !written)
    return core::command_error(written.error().text);
  return Json(nullptr);
}

core::CommandResult remove_key(platform::CredentialStore& store, std::string_view user) {
  auto entry = open(store, user);
  if (!entry) return core::command_error(entry.error());
  if (auto removed = (*entry)->remove(); !removed) return core::command_error(removed.error().text);
  return Json(nullptr);
}

}  // namespace sonorix::secrets
