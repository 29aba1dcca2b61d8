/*
 * Lets the page change and read the dictation hotkey and report when processing starts or ends.
 * Each command finds the Shell through the slot in the managed state, fails with the same message
 * when there is none, and otherwise leaves the work to the Shell.
 */
#include "shell/hotkey_commands.h"

#include "platform/key_binding_text.h"
#include "shell/shell.h"

namespace sonorix::shell {
namespace {

using core::CommandArgs;
using core::CommandContext;
using core::CommandResult;

constexpr const char* kNotSetUp = "The global keys are not set up yet";

Shell* shell_of(const CommandContext& ctx) {
  // The slot can outlive its Shell, whose destructor sets the pointer to null, so callers must
  // test the result even when a slot is registered.
  if (ctx.state == nullptr || !ctx.state->has<ShellSlot>()) return nullptr;
  const auto slot = ctx.state->get<ShellSlot>();
  return slot ? slot->shell : nullptr;
}

CommandResult set_hotkey(const CommandArgs& args, CommandContext& ctx) {
  Shell* shell = shell_of(ctx);
  if (shell == nullptr) return core::command_error(kNotSetUp);
  auto held = shell->set_dictation_hotkey(args.text("hotkey"));
  if (!held) return core::command_error(held.error());
  // Replies with the binding now held, spelled by accelerator_text, not with the text the page
  // sent.
  return Json(platform::accelerator_text(*held));
}

CommandResult get_hotkey(const CommandArgs&, CommandContext& ctx) {
  Shell* shell = shell_of(ctx);
  if (shell == nullptr) return core::command_error(kNotSetUp);
  const auto held = shell->dictation_hotkey();
  const std::string& problem = shell->dictation_hotkey_problem();
  return Json{{"hotkey", held ? Json(platform::accelerator_text(*held)) : Json(nullptr)},
              {"error", problem.empty() ? Json(nullptr) : Json(problem)}};
}

CommandResult set_processing(const CommandArgs& args, CommandContext& ctx) {
  Shell* shell = shell_of(ctx);
  if (shell == nullptr) return core::command_error(kNotSetUp);
  // The Shell keeps Escape held while processing is true, even after the recording has stopped.
  shell->processing_changed(args.boolean("processing"));
  return Json();
}

}  // namespace

void bind_hotkey_commands(core::CommandCatalog& catalog) {
  catalog.bind("set_hotkey", set_hotkey);
  catalog.bind("get_hotkey", get_hotkey);
  catalog.bind("set_processing", set_processing);
}

}  // namespace sonorix::shell
