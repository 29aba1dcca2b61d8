#include "core/command_bindings.h"

#include "core/greet.h"

namespace sonorix::core {

void bind_all_commands(CommandCatalog& catalog) {
  bind_greet_command(catalog);
}

}  // namespace sonorix::core
