#include "services/services_commands.h"

#include <memory>

#include "services/connection_test.h"
#include "services/polish_text.h"
#include "services/process_audio.h"

namespace sonorix::services {
namespace {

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

}  // namespace

void bind_services_commands(core::CommandCatalog& catalog) {
  bind_services_commands(catalog, ProviderSetup{});
}

void bind_services_commands(core::CommandCatalog& catalog, ProviderSetup setup) {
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
                 };
                 return process_audio(ctx.state->get<audio::AppAudioState>(), call, *shared_setup,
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
                 return polish_text(call, ctx.events, *shared_setup);
               });
  catalog.bind(
      "cancel_processing",
      [shared_setup](const core::CommandArgs&, core::CommandContext&) -> core::CommandResult {
        shared_setup->client()->cancel_transfers();
        return Json();
      });
  catalog.bind(
      "test_connection",
      [shared_setup](const core::CommandArgs& args, core::CommandContext&) -> core::CommandResult {
        const ConnectionVerdict verdict =
            test_connection(*shared_setup, std::string(args.text("provider")), args.text("apiKey"),
                            args.optional_text("model"));
        Json answer{{"outcome", outcome_name(verdict.outcome)}, {"detail", verdict.detail}};
        answer["modelListed"] = verdict.model_listed ? Json(*verdict.model_listed) : Json(nullptr);
        return answer;
      });
}

}  // namespace sonorix::services
