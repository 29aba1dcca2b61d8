/*
 * Connects the page's command for loading a model ahead of time to the engine; the handler holds a
 * shared pointer, so the engine lives as long as the binding.
 */
#include "local_engine/local_engine_commands.h"

namespace sonorix::local_engine {

void bind_local_engine_commands(core::CommandCatalog& catalog,
                                std::shared_ptr<LocalEngine> engine) {
  catalog.bind(
      "prepare_local_model",
      [engine](const core::CommandArgs& args, core::CommandContext&) -> core::CommandResult {
        auto prepared = engine->prepare(args.text("model"));
        if (!prepared) return core::command_error(std::move(prepared.error()));
        // Null says the request was accepted, not that the model is loaded.
        return Json();
      });
}

}  // namespace sonorix::local_engine
