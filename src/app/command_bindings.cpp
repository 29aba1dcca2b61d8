/*
 * Connects the command catalog to the features' implementations and builds the objects they share.
 * One LocalEngine serves both the speech services and the local engine commands, and one models
 * folder is given to the engine and to the model commands. The automation flag reaches the
 * provider endpoints and the model catalogue, the two places where a run may be redirected. The
 * audio hooks hold the shared HTTP client when a recording starts and release it when the
 * recording stops.
 */
#include "app/command_bindings.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>

#include "audio/audio_commands.h"
#include "audio/cue_commands.h"
#include "core/greet.h"
#include "delivery/delivery_commands.h"
#include "host/facilities/settings_stores.h"
#include "local_engine/local_engine_commands.h"
#include "local_engine/model_file_check.h"
#include "local_models/local_model_commands.h"
#include "platform/file_chooser.h"
#include "secrets/secrets_commands.h"
#include "services/services_commands.h"
#include "shell/hotkey_commands.h"
#include "shell/overlay_commands.h"
#include "shell/session_commands.h"

namespace sonorix::app {
namespace {

// The row's base from the variable, when it names a server on this machine.
void use_loopback_base(const char* variable, std::string& base) {
  // An unset variable leaves base as the caller had it, so the default endpoint stays in force.
  const char* value = std::getenv(variable);
  if (value == nullptr) return;
  const std::string_view text(value);
  if (text.starts_with("http://127.0.0.1:") || text.starts_with("http://localhost:")) base = text;
}

// Without automation the variables are not even read, and the setup keeps its default endpoints.
services::ProviderSetup provider_setup(bool automation) {
  services::ProviderSetup setup;
  if (automation) {
    use_loopback_base("SONORIX_TEST_GROQ_API_BASE", setup.endpoints.groq);
    use_loopback_base("SONORIX_TEST_OPENAI_API_BASE", setup.endpoints.openai);
  }
  return setup;
}

// The models' folder, catalogue, file check and chooser. A run driven by automation may replace
// the catalogue by one on a local server (SONORIX_TEST_MODEL_CATALOGUE).
local_models::LocalModelsSetup local_models_setup(const std::filesystem::path& models_folder,
                                                  bool automation) {
  // The hardware thread count may be 0, which the standard library returns when it cannot tell;
  // code that uses the field has to allow for that.
  return {
      .folder = models_folder,
      .catalogue = local_models::catalogue_for_run(automation),
      .check = [](const std::filesystem::path& file)
          -> std::expected<local_models::CheckedModelFile, std::string> {
        auto facts = local_engine::check_model_file(file);
        if (!facts) return std::unexpected(facts.error());
        // Copies the two facts into the local_models type, so that module receives them without
        // depending on the engine's own result type. A failed check passes its error text on
        // unchanged.
        return local_models::CheckedModelFile{.multilingual = facts->multilingual,
                                              .size_name = facts->size_name};
      },
      .choose =
          [] {
            return platform::choose_file({.title = "Add a model file",
                                          .filter_name = "Whisper models (*.bin)",
                                          .patterns = {"*.bin"}});
          },
      .transfer = local_models::make_network_transfer(),
      .hardware_threads = std::thread::hardware_concurrency(),
      .download_settings = {},
  };
}

}  // namespace

void bind_all_commands(core::CommandCatalog& catalog, bool automation) {
  // Where the engine reads the models and the models' commands keep them.
  const std::filesystem::path models_folder = host::SettingsStores::default_data_dir() / "models";
  auto engine = std::make_shared<local_engine::LocalEngine>(
      local_engine::LocalEngineConfig{.models_folder = models_folder});
  services::ProviderSetup setup = provider_setup(automation);
  // Copies the shared pointer, so this must come before engine is moved into the local engine
  // commands below; after that move engine is empty. Likewise, setup has to be complete before it
  // is moved into the services commands.
  setup.local_speech = engine;
  core::bind_greet_command(catalog);
  delivery::bind_delivery_commands(catalog);
  secrets::bind_secrets_commands(catalog);
  services::bind_services_commands(catalog, std::move(setup));
  local_engine::bind_local_engine_commands(catalog, std::move(engine));
  local_models::bind_local_model_commands(catalog, local_models_setup(models_folder, automation));
  // A take's requests find the HTTP helper started while its recording ran.
  audio::bind_audio_commands(catalog,
                             {.started = [] { services::shared_http_client()->hold(); },
                              .stopped = [] { services::shared_http_client()->release(); }});
  audio::bind_cue_commands(catalog);
  shell::bind_shell_commands(catalog);
  shell::bind_hotkey_commands(catalog);
  shell::bind_session_commands(catalog);
}

}  // namespace sonorix::app
