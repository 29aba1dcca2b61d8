#pragma once

#include <string>
#include <string_view>

#include "core/command_result.h"
#include "platform/credential_store.h"

namespace sonorix::secrets {

// Every key lives in the credential store under this service name.
inline constexpr std::string_view kService = "sonorix";
// The single key's entry is the "openai" provider's entry.
inline constexpr std::string_view kSingleKeyProvider = "openai";

// The entry's user name for a provider: the name followed by "_api_key", unchecked.
std::string user_name_for(std::string_view provider);

// The bodies of the key commands, each over its own open of the entry. Error texts are the
// store's own; a key text never appears in one.

// The stored key, or null when it cannot be read for any reason.
core::CommandResult read_key(platform::CredentialStore& store, std::string_view user);
// Stores a non-empty key; an empty one removes the entry, whatever the removal's outcome.
core::CommandResult store_or_remove_key(platform::CredentialStore& store, std::string_view user,
                                        std::string_view key);
// Stores the key as given, even when empty.
core::CommandResult store_key(platform::CredentialStore& store, std::string_view user,
                              std::string_view key);
// Removes the entry; fails with the store's no-entry text when nothing is stored.
core::CommandResult remove_key(platform::CredentialStore& store, std::string_view user);

}  // namespace sonorix::secrets
