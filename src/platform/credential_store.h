#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace sonorix::platform {

struct CredentialError {
  enum class Kind {
    NoEntry,  // nothing is stored under the entry's names
    Other,
  };

  Kind kind = Kind::Other;
  std::string text;  // the store's description; never contains a secret
};

// One credential of the store, named by a service and a user name, whether or not a secret is
// stored for it. Every call returns in bounded time, even when the store hangs or prompts.
class CredentialEntry {
 public:
  virtual ~CredentialEntry() = default;

  virtual std::expected<std::string, CredentialError> read_secret() = 0;
  // Creates or replaces the secret, stored exactly as given.
  virtual std::expected<void, CredentialError> write_secret(std::string_view secret) = 0;
  virtual std::expected<void, CredentialError> remove() = 0;
};

// The user's system credential store.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // Fails with the store's error text when the names are not acceptable or the store cannot be
  // reached.
  virtual std::expected<std::unique_ptr<CredentialEntry>, std::string> open_entry(
      std::string_view service, std::string_view user) = 0;
};

std::unique_ptr<CredentialStore> make_credential_store();

}  // namespace sonorix::platform
