/*
 * Puts the application together and runs it: state, set-up step and bound command catalog go into
 * the builder, and the built application's run gives the exit code. A failed build is printed to
 * stderr and gives 1.
 */
#include "core/startup.h"

#include <cstdio>
#include <memory>

#include "audio/audio_state.h"
#include "core/command_bindings.h"
#include "host/application.h"
#include "shell/setup_step.h"

namespace sonorix::core {
namespace {

// The set-up step: global keys and the tray, once the window exists.
std::expected<std::shared_ptr<void>, std::string> set_up(host::Application& app) {
  // get throws when no AppAudioState is registered, so run_sonorix has to manage it. request_exit
  // refers to app, which must outlive the callback.
  shell::SetupContext context{
      .events = &app.events(),
      .main_window = app.main_window(),
      .request_exit = [&app](int code) { app.request_exit(code); },
      .icon_png = app.icon_png(),
      .audio_state = app.state().get<audio::AppAudioState>(),
  };
  auto shell = shell::run_setup_step(context);
  if (!shell) return std::unexpected(shell.error());
  // Hides the shell's type from the host; the shared pointer still destroys it as its real type.
  return std::shared_ptr<void>(std::move(*shell));
}

}  // namespace

int run_sonorix(bool automation) {
  host::ApplicationBuilder builder;
  builder.register_autostart().register_opener().register_store();
  builder.manage(audio::make_app_audio_state()).manage(audio::make_mic_test_state());
  builder.setup(set_up);
  auto catalog = std::make_unique<CommandCatalog>();
  // Has to come before the move below, which gives the catalog away.
  bind_all_commands(*catalog);
  builder.invoke_handler(std::move(catalog)).automation(automation);

  auto app = builder.build();
  if (!app) {
    std::fprintf(stderr, "error while running Sonorix application: %s\n", app.error().c_str());
    return 1;
  }
  return (*app)->run();
}

}  // namespace sonorix::core
