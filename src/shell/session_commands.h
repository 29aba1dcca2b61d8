#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/command_catalog.h"
#include "platform/desktop.h"

namespace sonorix::shell {

// The desktop backends in force, as start-up chose them; registered as managed state.
struct DesktopSessionRecord {
  platform::DesktopBackends backends;
  std::string description;          // one line: which backend serves each facility
  std::vector<std::string> limits;  // one sentence for each piece the desktop lacks
};
using DesktopSession = std::shared_ptr<const DesktopSessionRecord>;

// "get_desktop_session": what the settings show about the desktop, and what the audio tab needs
// to tell the user which key bindings to make. "add_desktop_shortcut": adds the keys the page
// gives (GNOME's notation) to GNOME's custom shortcuts, running `sonorix --toggle`.
void bind_session_commands(core::CommandCatalog& catalog);

}  // namespace sonorix::shell
