#pragma once

#include "core/command_catalog.h"

namespace sonorix::delivery {

// Binds "inject_text" to the desktop's clipboard and keyboard synthesizer.
void bind_delivery_commands(core::CommandCatalog& catalog);

}  // namespace sonorix::delivery
