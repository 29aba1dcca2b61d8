#pragma once

#include "core/command_catalog.h"

namespace sonorix::core {

// "greet": the demonstration command.
void bind_greet_command(CommandCatalog& catalog);

}  // namespace sonorix::core
