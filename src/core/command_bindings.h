#pragma once

#include "core/command_catalog.h"

namespace sonorix::core {

// Binds the body of every command that the modules provide.
void bind_all_commands(CommandCatalog& catalog);

}  // namespace sonorix::core
