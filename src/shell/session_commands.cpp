/*
 * Tells the page which desktop facilities are in use and adds a GNOME shortcut on request. The
 * first command only reads the session record from the managed state, so that record must be
 * registered before the page asks; the second needs no state at all.
 */
#include "shell/session_commands.h"

#include "platform/control_command.h"
#include "platform/desktop_shortcut.h"

namespace sonorix::shell {
namespace {

using core::CommandArgs;
using core::CommandContext;
using core::CommandResult;

CommandResult get_desktop_session(const CommandArgs&, CommandContext& ctx) {
  if (ctx.state == nullptr || !ctx.state->has<DesktopSession>())
    return core::command_error("The desktop session is not known yet");
  // This copy of the shared pointer keeps the record alive while the reference below points into
  // it.
  const DesktopSession session = ctx.state->get<DesktopSession>();
  const platform::DesktopBackends& b = session->backends;
  // These words are what the page receives. A backend not named here is reported as "grab", so a
  // new one needs its own case.
  const char* hotkeys = b.hotkeys == platform::HotkeyBackend::DesktopBinding    ? "desktop-binding"
                        : b.hotkeys == platform::HotkeyBackend::PortalShortcuts ? "portal"
                        : b.hotkeys == platform::HotkeyBackend::SwayIpc         ? "sway-ipc"
                                                                                : "grab";
  return Json{
      {"windowSystem", b.window_system == platform::WindowSystem::Wayland ? "wayland" : "x11"},
      {"desktop", b.desktop},
      {"hotkeys", hotkeys},
      {"description", session->description},
      {"limits", session->limits},
  };
}

CommandResult add_desktop_shortcut(const CommandArgs& args, CommandContext&) {
  // Only the key combination comes from the page; the id, the name and the command are fixed, so
  // the page cannot choose what the shortcut runs.
  const platform::DesktopShortcut shortcut{
      .id = "sonorix",
      .name = "Sonorix",
      .command = platform::control_command_line("--toggle"),
      .binding = std::string(args.text("binding")),
  };
  if (auto added = platform::add_gnome_custom_shortcut(shortcut); !added)
    return core::command_error(added.error());
  return Json(nullptr);
}

}  // namespace

void bind_session_commands(core::CommandCatalog& catalog) {
  catalog.bind("get_desktop_session", get_desktop_session);
  catalog.bind("add_desktop_shortcut", add_desktop_shortcut);
}

}  // namespace sonorix::shell
