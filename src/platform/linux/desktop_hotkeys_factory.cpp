// The hotkey facility of the backend chosen at start-up.
#include "platform/desktop_bound_hotkeys.h"
#include "platform/hotkeys.h"
#include "platform/linux/chosen_backends.h"
#include "platform/linux/portal_global_shortcuts.h"
#include "platform/linux/sway_bound_hotkeys.h"
#include "platform/linux/x11_hotkeys.h"

namespace sonorix::platform {

// Only one branch runs, so the handler is moved at most once. The desktop binding takes no
// handler, and the one passed in is dropped there. Any backend not tested for, X11 included, ends
// at the last line.
std::expected<std::unique_ptr<GlobalHotkeys>, std::string> make_global_hotkeys(KeyHandler handler) {
  if (chosen_backends().hotkeys == HotkeyBackend::PortalShortcuts)
    return portal::make_portal_global_shortcuts(std::move(handler));
  if (chosen_backends().hotkeys == HotkeyBackend::SwayIpc)
    return sway::make_sway_bound_hotkeys(std::move(handler));
  if (chosen_backends().hotkeys == HotkeyBackend::DesktopBinding)
    return make_desktop_bound_hotkeys();
  return linux_x11::make_x11_hotkeys(std::move(handler));
}

}  // namespace sonorix::platform
