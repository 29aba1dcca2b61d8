/*
 * Commands with which a page shows, hides or raises its own window. Each acts on the window in its
 * context and still replies null when there is none, so the page never has to handle an error.
 */
#include "shell/overlay_commands.h"

#include "platform/native_window.h"

namespace sonorix::shell {
namespace {

using core::CommandArgs;
using core::CommandContext;
using core::CommandResult;

CommandResult show_overlay_no_focus(const CommandArgs&, CommandContext& ctx) {
  if (ctx.window != nullptr) {
    // Shown without focus, so the keyboard stays with the program the user is typing in.
    ctx.window->show_without_focus();
    ctx.window->set_topmost(true);
  }
  return Json(nullptr);
}

CommandResult hide_overlay(const CommandArgs&, CommandContext& ctx) {
  if (ctx.window != nullptr) ctx.window->hide();
  return Json(nullptr);
}

CommandResult set_overlay_topmost(const CommandArgs& args, CommandContext& ctx) {
  const bool topmost = args.boolean("topmost");
  if (ctx.window != nullptr) ctx.window->set_topmost(topmost);
  return Json(nullptr);
}

}  // namespace

void bind_shell_commands(core::CommandCatalog& catalog) {
  catalog.bind("show_overlay_no_focus", show_overlay_no_focus);
  catalog.bind("hide_overlay", hide_overlay);
  catalog.bind("set_overlay_topmost", set_overlay_topmost);
}

}  // namespace sonorix::shell
