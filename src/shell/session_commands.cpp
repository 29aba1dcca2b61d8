#include "shell/session_commands.h"

namespace sonorix::shell {
namespace {

using core::CommandArgs;
using core::CommandContext;
using core::CommandResult;

CommandResult get_desktop_session(const CommandArgs&, CommandContext& ctx) {
  if (ctx.state == nullptr || !ctx.state->has<DesktopSession>())
    return core::command_error("The desktop session is not known yet");
  const DesktopSession session = ctx.state->get<DesktopSession>();
  const platform::DesktopBackends& b = session->backends;
  const bool bound_by_desktop = b.hotkeys == platform::HotkeyBackend::DesktopBinding;
  return Json{
      {"windowSystem", b.window_system == platform::WindowSystem::Wayland ? "wayland" : "x11"},
      {"desktop", b.desktop},
      {"hotkeys", bound_by_desktop ? "desktop-binding" : "grab"},
      {"description", session->description},
      {"limits", session->limits},
  };
}

}  // namespace

void bind_session_commands(core::CommandCatalog& catalog) {
  catalog.bind("get_desktop_session", get_desktop_session);
}

}  // namespace sonorix::shell
