#pragma once

#include "core/command_catalog.h"

namespace sonorix::app {

// Binds the body of every command that the features provide: the one place that knows them all.
void bind_all_commands(core::CommandCatalog& catalog);

}  // namespace sonorix::app
