#pragma once

#include "core/command_catalog.h"

namespace sonorix::shell {

// "set_hotkey" {hotkey: text}: makes the accelerator the dictation hotkey and replies with its
// canonical spelling ("Ctrl+Alt+D"); refusals leave everything unchanged.
// "get_hotkey": {hotkey: the dictation hotkey held now or null, error: why the default could
// not be held at start-up, or null}.
// Both need the shell slot in the managed state; before the set-up step they fail.
void bind_hotkey_commands(core::CommandCatalog& catalog);

}  // namespace sonorix::shell
