#pragma once

#include "platform/credential_store.h"

namespace sonorix::platform::secret {

// The freedesktop Secret Service through libsecret (gnome-keyring, KWallet, KeePassXC). An entry
// is the item with the attributes "service" and "username" of the generic secret schema, so
// secret-tool and other programs find it too.
class SecretServiceStore final : public CredentialStore {
 public:
  std::expected<std::unique_ptr<CredentialEntry>, std::string> open_entry(
      std::string_view service, std::string_view user) override;
};

// The text of the no-entry error.
inline constexpr const char* kNoEntryText = "No matching entry found in secure storage";
// The text when the entry exists in a keyring that is locked.
inline constexpr const char* kLockedText = "The keyring that holds this entry is locked";

}  // namespace sonorix::platform::secret
