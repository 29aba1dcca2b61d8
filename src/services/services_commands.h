#pragma once

#include "core/command_catalog.h"
#include "services/provider_table.h"

namespace sonorix::services {

// Binds "process_audio", "polish_text" and "test_connection" to the compiled-in providers and the
// shared client.
void bind_services_commands(core::CommandCatalog& catalog);

// The same bodies with other endpoints or another client (local test servers, short timeouts).
void bind_services_commands(core::CommandCatalog& catalog, ProviderSetup setup);

}  // namespace sonorix::services
