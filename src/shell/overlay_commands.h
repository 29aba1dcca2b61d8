#pragma once

#include "core/command_catalog.h"

namespace sonorix::shell {

// "show_overlay_no_focus", "hide_overlay" and "set_overlay_topmost": act on the calling window,
// never fail, reply null.
void bind_shell_commands(core::CommandCatalog& catalog);

}  // namespace sonorix::shell
