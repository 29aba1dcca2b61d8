#include "app/startup.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "app/command_bindings.h"
#include "app/desktop_session.h"
#include "app/session_facts.h"
#include "audio/audio_state.h"
#include "core/app_config.h"
#include "core/event_names.h"
#include "host/application.h"
#include "host/facilities/settings_stores.h"
#include "host/facilities/xdg_dirs.h"
#include "host/glib_log_forwarding.h"
#include "logging/file_log.h"
#include "logging/log.h"
#include "platform/delivery_preparation.h"
#include "platform/key_repeat.h"
#include "platform/single_instance.h"
#include "shell/control_delivery.h"
#include "shell/control_repeat_filter.h"
#include "shell/emit_quietly.h"
#include "shell/session_commands.h"
#include "shell/setup_step.h"

namespace sonorix::app {
namespace {

// The set-up step: global keys and the tray, once the window exists. A later start of Sonorix
// brings the settings forward, as the tray's "Settings" does.
std::expected<std::shared_ptr<void>, std::string> set_up(host::Application& app,
                                                         platform::InstanceClaim* instance) {
  shell::SetupContext context{
      .events = &app.events(),
      .request_exit = [&app](int code) { app.request_exit(code); },
      .icon_png = app.icon_png(),
      .audio_state = app.state().get<audio::AppAudioState>(),
      .slot = app.state().get<shell::ShellSlot>(),
  };
  auto shell = shell::run_setup_step(context);
  if (!shell) return std::unexpected(shell.error());
  // Kept with the shell until the loop ends; its thread has joined by then.
  struct Running {
    std::unique_ptr<shell::Shell> shell;
    std::jthread delivery_ready{platform::prepare_delivery};
  };
  if (instance != nullptr) {
    instance->on_second_start(
        [&app] { shell::emit_quietly(app.events(), core::events::kOpenSettings); });
    // Where the desktop's own key bindings run these, they come again at the key-repeat rate
    // while the keys are held (GNOME's custom shortcuts); elsewhere they come from bindings
    // that do not repeat, or from the user's own scripts, and every one counts.
    const shell::DesktopSession session = app.state().get<shell::DesktopSession>();
    std::shared_ptr<shell::ControlRepeatFilter> repeats;
    if (session && session->backends.hotkeys == platform::HotkeyBackend::DesktopBinding)
      repeats = std::make_shared<shell::ControlRepeatFilter>(platform::desktop_key_repeat());
    instance->on_request([&app, repeats](std::string_view word) {
      const auto request = shell::parse_request_word(word);
      const bool repeat = request && repeats &&
                          repeats->is_repeat(*request, shell::ControlRepeatFilter::Clock::now());
      if (request && !repeat)
        shell::deliver_control_request(*request, app.events(),
                                       [&app](int code) { app.request_exit(code); });
      return request.has_value();
    });
  }
  return std::shared_ptr<void>(std::make_shared<Running>(std::move(*shell)));
}

// Chooses the desktop backends for this run, makes them the platform layer's and says which.
std::expected<shell::DesktopSession, std::string> choose_desktop() {
  const SessionFacts facts = read_session_facts();
  logging::info(describe(facts));
  auto choice = choose_backends(facts);
  if (!choice) return std::unexpected(choice.error());
  choice->backends.state_folder = host::SettingsStores::default_data_dir().string();
  platform::use_desktop_backends(choice->backends);
  auto session = std::make_shared<shell::DesktopSessionRecord>(shell::DesktopSessionRecord{
      choice->backends, describe(choice->backends), std::move(choice->limits)});
  logging::info("Desktop" +
                (session->backends.desktop.empty() ? "" : " " + session->backends.desktop) + ": " +
                session->description);
  for (const auto& limit : session->limits) logging::warning(limit);
  return session;
}

}  // namespace

int run_sonorix(bool automation) {
  // One running copy per user: a second start asks the first to show its settings and leaves.
  auto instance = platform::claim_single_instance(core::kIdentity.identifier);
  // Only the copy that runs writes the log file; a second start just says why it leaves.
  if (instance.another_runs) {
    logging::info(std::string("Sonorix is already running") +
                  (instance.problem.empty() ? "; its settings were brought forward"
                                            : ": " + instance.problem));
    return 0;
  }
  const std::filesystem::path log_folder = host::user_state_home() / "sonorix";
  const auto log_file = logging::FileLog::open(log_folder / "sonorix.log");
  host::forward_glib_log();
  logging::info(std::string(core::kIdentity.product_name) + " " + core::kIdentity.version +
                " starts (process " + std::to_string(getpid()) + ")" +
                (automation ? ", driven by automation" : "") + "; log file " +
                (log_file ? (log_folder / "sonorix.log").string() : std::string("none")));
  if (!instance.problem.empty())
    logging::warning("Cannot make sure that only one Sonorix runs: " + instance.problem);

  auto session = choose_desktop();
  if (!session) {
    logging::error("Sonorix cannot start: " + session.error());
    return 1;
  }

  host::ApplicationBuilder builder;
  builder.window_system((*session)->backends.window_system);
  builder.manage(*session);
  builder.register_autostart().register_opener(log_folder).register_store();
  builder.manage(audio::make_app_audio_state()).manage(audio::make_mic_test_state());
  builder.manage(shell::make_shell_slot());
  builder.setup(
      [claim = instance.claim.get()](host::Application& app) { return set_up(app, claim); });
  auto catalog = std::make_unique<core::CommandCatalog>();
  bind_all_commands(*catalog, automation);
  builder.invoke_handler(std::move(catalog)).automation(automation);

  auto app = builder.build();
  if (!app) {
    logging::error("error while running Sonorix application: " + app.error());
    return 1;
  }
  const int status = (*app)->run();
  logging::info("Sonorix ends with status " + std::to_string(status));
  return status;
}

}  // namespace sonorix::app
