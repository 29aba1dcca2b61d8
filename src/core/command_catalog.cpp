/*
 * Holds the table of callable commands and joins its entries to their bodies. The constructor
 * fills commands_ with names, argument schemas and threads but empty handlers; bind then puts a
 * handler into the matching entry, and find answers only entries that have one. No method adds or
 * removes entries, so the pointers find gives out stay valid while the catalog lives in place.
 * Binding has to be done before commands are dispatched, as nothing here locks commands_.
 */
#include "core/command_catalog.h"

#include <stdexcept>

namespace sonorix::core {
namespace {

using enum ArgType;
using enum CommandThread;

std::vector<CommandSpec> command_table() {
  // The order of arguments matters: decode_args checks them in turn, so a process_audio call that
  // lacks apiKey and has a number for language is reported for apiKey only.
  return {
      {"start_recording", {{"deviceId", TextOrNull}}, Interface, {}},
      {"stop_recording", {}, Interface, {}},
      {"keep_take", {}, Interface, {}},
      {"discard_take", {{"take", Text}}, Interface, {}},
      {"start_mic_test", {{"deviceId", TextOrNull}}, Interface, {}},
      {"stop_mic_test", {}, Interface, {}},
      {"get_audio_devices", {}, Interface, {}},
      {"play_cue", {{"cue", Text}, {"volume", Number}}, Interface, {}},
      {"process_audio",
       {{"apiKey", Text},
        {"language", TextOrNull},
        {"provider", TextOrNull},
        {"sttModel", TextOrNull},
        {"prompt", TextOrNull},
        {"take", TextOrNull},
        {"serverUrl", TextOrNull},
        {"plainKeyAllowedFor", TextOrNull},
        {"localModel", TextOrNull}},
       Task,
       {}},
      {"polish_text",
       {{"text", Text},
        {"apiKey", Text},
        {"language", TextOrNull},
        {"provider", TextOrNull},
        {"preset", TextOrNull},
        {"intensity", SmallCount},
        {"vocabulary", TextOrNull},
        {"serverUrl", TextOrNull},
        {"plainKeyAllowedFor", TextOrNull},
        {"polishModel", TextOrNull}},
       Task,
       {}},
      {"test_connection",
       {{"provider", Text},
        {"apiKey", Text},
        {"model", TextOrNull},
        {"serverUrl", TextOrNull},
        {"plainKeyAllowedFor", TextOrNull}},
       Task,
       {}},
      {"cancel_processing", {}, Interface, {}},
      {"prepare_local_model", {{"model", Text}}, Interface, {}},
      {"inject_text", {{"text", Text}, {"method", TextOrNull}, {"programs", TextOrNull}}, Task, {}},
      {"get_focused_window", {}, Task, {}},
      {"get_api_key", {}, Interface, {}},
      {"set_api_key", {{"key", Text}}, Interface, {}},
      {"delete_api_key", {}, Interface, {}},
      {"get_provider_api_key", {{"name", Text}}, Interface, {}},
      {"set_provider_api_key", {{"name", Text}, {"key", Text}}, Interface, {}},
      {"show_overlay_no_focus", {}, Interface, {}},
      {"hide_overlay", {}, Interface, {}},
      {"set_overlay_topmost", {{"topmost", Boolean}}, Interface, {}},
      {"set_hotkey", {{"hotkey", Text}}, Interface, {}},
      {"get_hotkey", {}, Interface, {}},
      {"set_processing", {{"processing", Boolean}}, Interface, {}},
      {"get_desktop_session", {}, Interface, {}},
      {"add_desktop_shortcut", {{"binding", Text}}, Interface, {}},
      {"list_local_models", {}, Task, {}},
      {"download_local_model", {{"id", Text}}, Interface, {}},
      {"cancel_local_model_download", {{"id", Text}}, Interface, {}},
      {"delete_local_model", {{"file", Text}}, Task, {}},
      {"add_local_model_file", {{"path", TextOrNull}}, Task, {}},
      {"greet", {{"name", Text}}, Interface, {}},
  };
}

}  // namespace

CommandCatalog::CommandCatalog() : commands_(command_table()) {}

void CommandCatalog::bind(std::string_view name, CommandHandler handler) {
  for (auto& command : commands_) {
    if (command.name != name) continue;
    // std::function tests false while empty, so this catches the second bind of one name; the
    // first handler stays in place.
    if (command.handler) throw std::logic_error("command bound twice: " + command.name);
    command.handler = std::move(handler);
    return;
  }
  // Reached only when no row matched, for example after a misspelt name or when the table has no
  // row for the command yet.
  throw std::logic_error("no such command: " + std::string(name));
}

const CommandSpec* CommandCatalog::find(std::string_view name) const {
  // A row without a handler is passed over, so the caller can't tell an unbound command from an
  // unknown one: both give null.
  for (const auto& command : commands_)
    if (command.name == name && command.handler) return &command;
  return nullptr;
}

}  // namespace sonorix::core
