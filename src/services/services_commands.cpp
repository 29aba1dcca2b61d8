/*
 * Connects the page's commands to the service functions. Each handler reads its named arguments,
 * derives a setup for that one call from the shared one, and passes both on; a setup that can't be
 * derived ends the command before any service function runs. The handlers share one immutable
 * setup, so a call can't change what the next one sees. Cancelling works on that shared setup
 * directly and takes no arguments.
 */
#include "services/services_commands.h"

#include <memory>

#include "services/connection_test.h"
#include "services/custom_server.h"
#include "services/local_speech.h"
#include "services/polish_text.h"
#include "services/process_audio.h"

namespace sonorix::services {
namespace {

// The switch has no default, so a compiler can warn about a new enumerator. Unreachable leaves
// through the final return, which also gives any other value a name.
const char* outcome_name(ConnectionOutcome outcome) {
  switch (outcome) {
    case ConnectionOutcome::Success:
      return "success";
    case ConnectionOutcome::Reachable:
      return "reachable";
    case ConnectionOutcome::Rejected:
      return "rejected";
    case ConnectionOutcome::Unreachable:
      break;
  }
  return "unreachable";
}

// Without `with_polish_model` the member stays absent even if the page sent "polishModel"; of the
// handlers below only "polish_text" asks for it.
CustomServerArgs custom_server_args(const core::CommandArgs& args, bool with_polish_model) {
  return {
      .url = args.optional_text("serverUrl"),
      .plain_key_allowed_for = args.optional_text("plainKeyAllowedFor"),
      .polish_model = with_polish_model ? args.optional_text("polishModel") : std::nullopt,
  };
}

}  // namespace

void bind_services_commands(core::CommandCatalog& catalog) {
  bind_services_commands(catalog, ProviderSetup{});
}

void bind_services_commands(core::CommandCatalog& catalog, ProviderSetup setup) {
  // Each handler keeps its own shared pointer, so the setup outlives this function for as long as
  // one of the handlers exists.
  auto shared_setup = std::make_shared<const ProviderSetup>(std::move(setup));
  catalog.bind("process_audio",
               [shared_setup](const core::CommandArgs& args,
                              core::CommandContext& ctx) -> core::CommandResult {
                 const ProcessAudioArgs call{
                     .api_key = args.text("apiKey"),
                     .language = args.optional_text("language"),
                     .provider = args.optional_text("provider"),
                     .stt_model = args.optional_text("sttModel"),
                     .prompt = args.optional_text("prompt"),
                     .local_model = args.optional_text("localModel"),
                 };
                 // This `setup` hides the function's parameter of the same name, which has already
                 // been moved from; the handler works from `shared_setup`.
                 const auto setup = setup_for_call(*shared_setup, call.provider, call.api_key,
                                                   custom_server_args(args, false));
                 if (!setup) return core::command_error(setup.error());
                 // The take is passed beside `call` because it chooses the samples and not how
                 // they are transcribed. When absent, the last recording is used.
                 return process_audio(ctx.state->get<audio::AppAudioState>(), call, *setup,
                                      args.optional_text("take"));
               });
  catalog.bind("polish_text",
               [shared_setup](const core::CommandArgs& args,
                              core::CommandContext& ctx) -> core::CommandResult {
                 const PolishTextArgs call{
                     .text = args.text("text"),
                     .api_key = args.text("apiKey"),
                     .language = args.optional_text("language"),
                     .provider = args.optional_text("provider"),
                     .preset = args.optional_text("preset"),
                     .intensity = args.small_count("intensity"),
                     .vocabulary = args.optional_text("vocabulary"),
                 };
                 // The page sends polish under "On this computer" to the custom server; the
                 // text must never fall through to a cloud row.
                 if (is_this_computer(call.provider))
                   return core::command_error(std::string(kLocalPolishNeedsServer));
                 // Comes after the check for this computer, because resolving "local" as a
                 // provider would select the Groq row.
                 const auto setup = setup_for_call(*shared_setup, call.provider, call.api_key,
                                                   custom_server_args(args, true));
                 if (!setup) return core::command_error(setup.error());
                 return polish_text(call, ctx.events, *setup);
               });
  catalog.bind(
      "cancel_processing",
      [shared_setup](const core::CommandArgs&, core::CommandContext&) -> core::CommandResult {
        // Reaches a running upload only if client() returns the same instance that is sending it,
        // so a replacement client function should hand out one shared client and not a new one per
        // call.
        shared_setup->client()->cancel_transfers();
        // The engine is optional, and cancelling must also work without it. Both routes are
        // cancelled because this command isn't told which one is running.
        if (shared_setup->local_speech) shared_setup->local_speech->cancel();
        // The answer is JSON null, whether or not there was something to cancel.
        return Json();
      });
  catalog.bind(
      "test_connection",
      [shared_setup](const core::CommandArgs& args, core::CommandContext&) -> core::CommandResult {
        const std::string provider = args.text("provider");
        // Refused before a setup is derived, since the local engine has no server to reach.
        if (is_this_computer(provider))
          return core::command_error("Transcribing on this computer needs no connection test.");
        const std::string& api_key = args.text("apiKey");
        const auto setup =
            setup_for_call(*shared_setup, provider, api_key, custom_server_args(args, false));
        if (!setup) return core::command_error(setup.error());
        const ConnectionVerdict verdict =
            test_connection(*setup, provider, api_key, args.optional_text("model"));
        Json answer{{"outcome", outcome_name(verdict.outcome)}, {"detail", verdict.detail}};
        // The key is present in every answer: null stands for a verdict without a value, so the
        // page can tell it apart from false.
        answer["modelListed"] = verdict.model_listed ? Json(*verdict.model_listed) : Json(nullptr);
        return answer;
      });
}

}  // namespace sonorix::services
