#include "app/command_bindings.h"

#include "audio/audio_commands.h"
#include "core/greet.h"
#include "delivery/delivery_commands.h"
#include "secrets/secrets_commands.h"
#include "services/services_commands.h"
#include "shell/hotkey_commands.h"
#include "shell/overlay_commands.h"
#include "shell/session_commands.h"

namespace sonorix::app {

void bind_all_commands(core::CommandCatalog& catalog) {
  core::bind_greet_command(catalog);
  delivery::bind_delivery_commands(catalog);
  secrets::bind_secrets_commands(catalog);
  services::bind_services_commands(catalog);
  audio::bind_audio_commands(catalog);
  shell::bind_shell_commands(catalog);
  shell::bind_hotkey_commands(catalog);
  shell::bind_session_commands(catalog);
}

}  // namespace sonorix::app
