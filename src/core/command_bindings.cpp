/*
 * Gathers the modules' bind calls in one place, filling the catalog's empty handlers.
 */
#include "core/command_bindings.h"

#include "audio/audio_commands.h"
#include "core/greet.h"

namespace sonorix::core {

void bind_all_commands(CommandCatalog& catalog) {
  bind_greet_command(catalog);
  audio::bind_audio_commands(catalog);
}

}  // namespace sonorix::core
