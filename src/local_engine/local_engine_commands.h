#pragma once

#include <memory>

#include "core/command_catalog.h"
#include "local_engine/local_engine.h"

namespace sonorix::local_engine {

// Binds "prepare_local_model" to the engine.
void bind_local_engine_commands(core::CommandCatalog& catalog, std::shared_ptr<LocalEngine> engine);

}  // namespace sonorix::local_engine
