#pragma once

#include <functional>
#include <memory>

#include "core/command_catalog.h"
#include "platform/credential_store.h"

namespace sonorix::secrets {

using StoreFactory = std::function<std::unique_ptr<platform::CredentialStore>()>;

// Binds the five key commands; every command opens the store anew through `open_store`.
void bind_secrets_commands(core::CommandCatalog& catalog, StoreFactory open_store);

// The same over the system credential store.
void bind_secrets_commands(core::CommandCatalog& catalog);

}  // namespace sonorix::secrets
