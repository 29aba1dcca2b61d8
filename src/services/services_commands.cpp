#include "services/services_commands.h"

#include <memory>

#include "services/polish_text.h"
#include "services/process_audio.h"

namespace sonorix::services {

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
                 };
                 return process_audio(ctx.state->get<audio::AppAudioState>(), call, *shared_setup);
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
                 };
                 return polish_text(call, ctx.events, *shared_setup);
               });
}

}  // namespace sonorix::services
