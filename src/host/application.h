#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/command_catalog.h"
#include "core/event_sink.h"
#include "core/managed_state.h"
#include "platform/desktop.h"

namespace sonorix::platform {
class NativeWindow;
}

namespace sonorix::core {
struct WindowDefinition;
}

namespace sonorix::host {

struct MainWindow;
struct MainWindowOptions;

// The running application as the set-up step sees it.
class Application {
 public:
  virtual ~Application() = default;
  virtual core::EventSink& events() = 0;
  virtual platform::NativeWindow* main_window() = 0;
  // Ends the event loop; the process exits with `code`.
  virtual void request_exit(int code) = 0;
  virtual std::span<const unsigned char> icon_png() const = 0;
  virtual const core::ManagedState& state() const = 0;
};

// Runs once the window exists. What it returns is kept alive until the process ends (the
// hotkeys and the tray); an error ends start-up.
using SetupStep = std::function<std::expected<std::shared_ptr<void>, std::string>(Application&)>;

using WindowFactory = std::function<std::expected<MainWindow, std::string>(
    const core::WindowDefinition&, const MainWindowOptions&)>;

class RunnableApplication {
 public:
  virtual ~RunnableApplication() = default;
  // Runs the event loop: creates the window when the loop is ready, then the set-up step.
  // Returns the process's exit status.
  virtual int run() = 0;
};

// Puts the application together in the order start-up gives: platform facilities, managed
// state, set-up step, command handler, then build.
class ApplicationBuilder {
 public:
  ApplicationBuilder();
  ~ApplicationBuilder();

  ApplicationBuilder& register_autostart();
  // The opener also shows the log folder in the file manager ("open_log_folder").
  ApplicationBuilder& register_opener(std::filesystem::path log_folder = {});
  ApplicationBuilder& register_store();
  template <class T>
  ApplicationBuilder& manage(T value) {
    state().manage(std::move(value));
    return *this;
  }
  ApplicationBuilder& setup(SetupStep step);
  ApplicationBuilder& invoke_handler(std::unique_ptr<core::CommandCatalog> catalog);
  ApplicationBuilder& automation(bool enabled);
  ApplicationBuilder& window_factory(WindowFactory factory);  // replaced in tests
  // The window system GTK draws through; X11 unless start-up chose Wayland.
  ApplicationBuilder& window_system(platform::WindowSystem system);

  std::expected<std::unique_ptr<RunnableApplication>, std::string> build();

  struct Parts;

 private:
  core::ManagedState& state();
  std::unique_ptr<Parts> parts_;
};

}  // namespace sonorix::host
