/*
 * Binds a body that answers a greeting; for the name "Ada" it starts with "Hello, Ada!".
 */
#include "core/greet.h"

namespace sonorix::core {

void bind_greet_command(CommandCatalog& catalog) {
  catalog.bind("greet", [](const CommandArgs& args, CommandContext&) -> CommandResult {
    return Json("Hello, " + args.text("name") + "! You've been greeted from C++!");
  });
}

}  // namespace sonorix::core
