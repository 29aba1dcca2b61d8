/*
 * Builds the desktop application and runs it on the GTK main loop. The builder's calls fill one
 * Parts object; build() prepares GTK and the web context, then hands both to an App. App::run()
 * enters the loop, whose first task, start(), opens the window, connects the page's bridge and
 * runs the set-up step last. Page requests come in through the scheme handler to the bridge, which
 * passes them to the dispatcher or to the host operations registered here. A successful build()
 * moves the parts out, so a builder serves for one application.
 */
#include "host/application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/dispatcher.h"
#include "core/task_pool.h"
#include "host/asset_catalog.h"
#include "host/bridge.h"
#include "host/facilities/autostart.h"
#include "host/facilities/settings_stores.h"
#include "host/facilities/url_opener.h"
#include "host/host_operations.h"
#include "host/main_window.h"
#include "host/navigation_policy.h"
#include "host/page_events.h"
#include "host/scheme_handler.h"
#include "host/web_engine_tuning.h"
#include "host/window_operations.h"
#include "logging/log.h"
#include "platform/linux/glibc_heap_return.h"
#include "platform/linux/gtk_native_window.h"

namespace sonorix::host {
namespace {

constexpr unsigned kTaskWorkers = 4;

// Returns a view straight into the compiled-in table, without a copy. A brotli entry is passed
// over because the caller would get the compressed bytes; with no match the span is empty.
std::span<const unsigned char> embedded_icon() {
  for (const EmbeddedAsset* asset = kEmbeddedAssets; asset->path != nullptr; ++asset)
    if (std::string_view(asset->path) == "/icon.png" && !asset->brotli)
      return {asset->data, asset->size};
  return {};
}

}  // namespace

// What the builder collects and App later owns. The facilities stay null unless registered.
// Members are destroyed in reverse order, so the catalogue and the set-up step go before the state
// declared first.
struct ApplicationBuilder::Parts {
  core::ManagedState state;
  std::unique_ptr<SettingsStores> store;
  std::unique_ptr<Autostart> autostart;
  std::unique_ptr<UrlOpener> opener;
  SetupStep setup;
  std::unique_ptr<core::CommandCatalog> catalog;
  bool automation = false;
  WindowFactory window_factory = create_main_window;
  platform::WindowSystem window_system = platform::WindowSystem::X11;
};

namespace {

// One object with two faces: the set-up step sees it as Application, the caller of run() as
// RunnableApplication. The order of its data members fixes the order of destruction, so move them
// with care.
class App final : public Application, public RunnableApplication {
 public:
  // Takes over the caller's reference to the context. The catalogue must not be null here, which
  // build() ensures, and the command context is filled in before the dispatcher receives it.
  App(std::unique_ptr<ApplicationBuilder::Parts> parts, WebKitWebContext* context,
      AppScheme& scheme)
      : parts_(std::move(parts)), context_(context), scheme_(scheme) {
    context_view_.events = &events_;
    context_view_.state = &parts_->state;
    dispatcher_.emplace(*parts_->catalog, context_view_, tasks_);
    add_facilities();
  }

  // The scheme handler outlives this object and its route captures `this`, so the route is cleared
  // first. Then the bridge goes, which closes the page's event stream, and last the context
  // reference.
  ~App() override {
    scheme_.route_bridge({});
    bridge_.reset();
    g_object_unref(context_);
  }

  core::EventSink& events() override { return events_; }
  // Null until start() has made the window, and null again once the window is destroyed.
  platform::NativeWindow* main_window() override { return native_window_.get(); }
  std::span<const unsigned char> icon_png() const override { return embedded_icon(); }
  const core::ManagedState& state() const override { return parts_->state; }

  // Inside the loop this only stores the code and asks the loop to end: the caller still finishes,
  // so the page's "exit" operation can return its result, and run() hands the code back. If called
  // twice, the later code counts.
  void request_exit(int code) override {
    exit_code_ = code;
    if (gtk_main_level() > 0) {
      gtk_main_quit();
    } else {
      // With no loop running there is no run() to carry the code out, so the process ends at once,
      // without destructors or exit handlers.
      std::_Exit(code);
    }
  }

  int run() override {
    // Queued before gtk_main() but run inside it, so a failure in start() finds a running loop
    // that request_exit() can end in the normal way.
    g_idle_add_full(G_PRIORITY_HIGH, on_ready, this, nullptr);
    platform::keep_returning_free_heap_pages();
    // A request to end (a logout, `kill`, Control+C) quits as the tray's Quit does, so what the
    // app holds in the desktop — key bindings, the tray icon — is given back.
    std::vector<guint> signal_watches;
    // GLib delivers these signals as main-loop callbacks, not in a signal handler, so the callback
    // may use GTK and take locks.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
      signal_watches.push_back(g_unix_signal_add(signal, on_end_requested, this));
    // Returns after request_exit() or once the window is destroyed. The second way leaves
    // exit_code_ alone, so closing the window gives status 0.
    gtk_main();
    for (const guint watch : signal_watches) g_source_remove(watch);
    setup_result_.reset();  // hotkeys and tray go before the window
    return exit_code_;
  }

 private:
  // Keeps the watch in place: run() removes it by its id after the loop, and that id must still
  // exist then.
  static gboolean on_end_requested(gpointer self) {
    static_cast<App*>(self)->request_exit(0);
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_ready(gpointer self) {
    static_cast<App*>(self)->start();
    return G_SOURCE_REMOVE;
  }

  // Ends start-up with status 1. The callers in start() return right after it, so no later step
  // runs on a half-built application.
  void fail(const std::string& error) {
    logging::error("Failed to setup app: " + error);
    request_exit(1);
  }

  // The loop is ready: create the window, then run the set-up step once.
  void start() {
    // The order below matters: the native window comes before the window operations and the
    // bridge, which both receive its pointer, and the set-up step comes when main_window() and the
    // bridge are ready.
    MainWindowOptions options{context_, embedded_icon(), parts_->automation};
    auto window = parts_->window_factory(core::kMainWindow, options);
    if (!window) return fail(window.error());
    window_ = *window;
    // Both objects dropped here were made for the widget that is going away; afterwards "window"
    // operations answer "window not found". The level check is there because gtk_main_quit() is
    // valid only while a loop runs.
    g_signal_connect(window_.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       auto* app = static_cast<App*>(self);
                       app->window_ops_.reset();
                       app->native_window_.reset();
                       if (gtk_main_level() > 0) gtk_main_quit();
                     }),
                     this);
    // When the page closes itself by script, the view only emits "close"; destroying the window
    // leads on to the handler above and so ends the loop.
    g_signal_connect_swapped(window_.view, "close", G_CALLBACK(gtk_widget_destroy), window_.window);
    native_window_ = platform::make_gtk_native_window(window_.window);
    window_ops_.emplace(window_.window, native_window_.get());
    install_navigation_policy(window_.view, [this](const std::string& url) {
      parts_->opener->handle("open_url", Json{{"url", url}});
    });
    bridge_.emplace(*dispatcher_, operations_, events_, native_window_.get(), window_.view);
    // Set only after bridge_ holds a value, since the route dereferences it without a check.
    scheme_.route_bridge([this](WebKitURISchemeRequest* request) { bridge_->handle(request); });
    if (parts_->automation) {
      attach_automation();
      report_startup_milestones();
    }

    // An error here quits the loop although the window already exists. The result is kept in
    // setup_result_ until run() has left the loop.
    if (parts_->setup) {
      auto result = parts_->setup(*this);
      if (!result) return fail(result.error());
      setup_result_ = std::move(*result);
    }
  }

  // Registers the operations the page can call on the host. The store, autostart and opener are
  // added only when the builder registered them. The lambdas capture `this`, which holds because
  // operations_ is a member.
  void add_facilities() {
    operations_.add("window", [this](std::string_view op, const Json& args) -> core::CommandResult {
      // Checked on each call, because this is registered in the constructor, before a window
      // exists, and stays registered after the window is destroyed.
      if (!window_ops_) return core::command_error("window not found");
      return window_ops_->call(op, args);
    });
    if (parts_->store)
      operations_.add("store", [this](std::string_view op, const Json& args) {
        return parts_->store->handle(op, args);
      });
    if (parts_->autostart)
      operations_.add("autostart", [this](std::string_view op, const Json& args) {
        return parts_->autostart->handle(op, args);
      });
    if (parts_->opener)
      operations_.add("opener", [this](std::string_view op, const Json& args) {
        return parts_->opener->handle(op, args);
      });
    operations_.add("event", [this](std::string_view op, const Json& args) -> core::CommandResult {
      // Hands out ids 1, 2, 3 and so on but records no listener, which is why "unlisten" has
      // nothing to undo and answers null.
      if (op == "listen") return Json(++listener_ids_);
      if (op == "unlisten") return Json();
      const auto event = args.find("event");
      if (event == args.end() || !event->is_string())
        return core::command_error("event name missing");
      // A missing target counts as "main". For another target the event is dropped and the page
      // still gets a successful null answer.
      if (op == "emit_to" && args.value("target", Json("main")) != Json("main")) return Json();
      events_.emit(event->get<std::string>(), args.value("payload", Json()));
      return Json();
    });
    // The overlay menu's Quit: the app ends with status 0, as by the tray's Quit.
    operations_.add("process", [this](std::string_view op, const Json&) -> core::CommandResult {
      if (op != "exit") return core::command_error("process." + std::string(op) + " not supported");
      request_exit(0);
      return Json();
    });
    operations_.add("app", [](std::string_view op, const Json&) -> core::CommandResult {
      if (op == "version") return Json(core::kIdentity.version);
      if (op == "name") return Json(core::kIdentity.product_name);
      if (op == "identifier") return Json(core::kIdentity.identifier);
      if (op == "bundle_type") return Json();
      return core::command_error("app." + std::string(op) + " not supported");
    });
  }

  // Test builds tell the start-up benchmark when the window is shown and the page has loaded.
  void report_startup_milestones() {
    // A window is mapped again each time it is shown after being hidden, so the flag keeps the
    // first time only. The clock gives microseconds; dividing by 1000 logs milliseconds since
    // 1970. Returning FALSE lets other handlers see the event.
    g_signal_connect(
        window_.window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
          static bool reported = false;
          if (!reported)
            logging::info("startup: window-shown " + std::to_string(g_get_real_time() / 1000));
          reported = true;
          return FALSE;
        }),
        nullptr);
    // The signal fires for several stages of a load and again for later loads; only the first
    // finished one is logged.
    g_signal_connect(
        window_.view, "load-changed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
          static bool reported = false;
          if (event != WEBKIT_LOAD_FINISHED || reported) return;
          reported = true;
          logging::info("startup: page-loaded " + std::to_string(g_get_real_time() / 1000));
        }),
        nullptr);
  }

  // WebDriver sessions drive the existing view instead of opening a new one.
  void attach_automation() {
    g_signal_connect(
        context_, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
          WebKitApplicationInfo* info = webkit_application_info_new();
          webkit_application_info_set_name(info, "sonorix");
          webkit_application_info_set_version(info, 0, 1, 0);
          webkit_automation_session_set_application_info(session, info);
          webkit_application_info_unref(info);
          // The session asks for a view to control and gets the window's own, so start() must have
          // filled window_ before a session begins, as it does by connecting this last.
          g_signal_connect(session, "create-web-view",
                           G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) {
                             return static_cast<App*>(self)->window_.view;
                           }),
                           self);
        }),
        this);
  }

  // Before the parts, so it outlives them: the command bodies in the catalogue and the state
  // may own threads of their own (model downloads) that tell the page of their end as they stop.
  PageEvents events_;
  // Declared before the dispatcher and the operations, which use the catalogue and facilities in
  // it, so it is destroyed after them.
  std::unique_ptr<ApplicationBuilder::Parts> parts_;
  WebKitWebContext* context_;
  AppScheme& scheme_;
  core::TaskPool tasks_{kTaskWorkers};
  core::CommandContext context_view_;
  // Optional because it can be built only in the constructor's body, once context_view_ has been
  // filled in.
  std::optional<core::Dispatcher> dispatcher_;
  HostOperations operations_;
  MainWindow window_{};
  std::unique_ptr<platform::NativeWindow> native_window_;
  std::optional<WindowOperations> window_ops_;
  std::optional<Bridge> bridge_;
  // The pointer carries its own deleter, so what the set-up step returned is released properly
  // without its type being known here.
  std::shared_ptr<void> setup_result_;
  int listener_ids_ = 0;
  int exit_code_ = 0;
};

}  // namespace

ApplicationBuilder::ApplicationBuilder() : parts_(std::make_unique<Parts>()) {}
// Defined here because deleting Parts needs its full definition, which the header does not give.
ApplicationBuilder::~ApplicationBuilder() = default;

// Lets the manage() template in the header reach the state without seeing Parts.
core::ManagedState& ApplicationBuilder::state() { return parts_->state; }

ApplicationBuilder& ApplicationBuilder::register_autostart() {
  parts_->autostart = std::make_unique<Autostart>(core::kIdentity);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::register_opener(std::filesystem::path log_folder) {
  parts_->opener = std::make_unique<UrlOpener>(launch_default_handler, std::move(log_folder));
  return *this;
}

ApplicationBuilder& ApplicationBuilder::register_store() {
  parts_->store = std::make_unique<SettingsStores>(SettingsStores::default_data_dir());
  return *this;
}

ApplicationBuilder& ApplicationBuilder::setup(SetupStep step) {
  parts_->setup = std::move(step);
  return *this;
}

// Optional: build() puts in an empty catalogue when none was given.
ApplicationBuilder& ApplicationBuilder::invoke_handler(
    std::unique_ptr<core::CommandCatalog> catalog) {
  parts_->catalog = std::move(catalog);
  return *this;
}

// Turns on two things: build() lets the web context accept automation, and start() connects the
// session handlers and logs the start-up milestones.
ApplicationBuilder& ApplicationBuilder::automation(bool enabled) {
  parts_->automation = enabled;
  return *this;
}

ApplicationBuilder& ApplicationBuilder::window_system(platform::WindowSystem system) {
  parts_->window_system = system;
  return *this;
}

ApplicationBuilder& ApplicationBuilder::window_factory(WindowFactory factory) {
  parts_->window_factory = std::move(factory);
  return *this;
}

// The backend choice and the program name must precede GTK's initialisation, which acts on them.
// On an error the parts stay with the builder.
std::expected<std::unique_ptr<RunnableApplication>, std::string> ApplicationBuilder::build() {
  // Only the chosen window system: GTK must not fall back to another one on its own, since the
  // clipboard, keyboard and overlay backends were chosen for this one.
  const bool wayland = parts_->window_system == platform::WindowSystem::Wayland;
  gdk_set_allowed_backends(wayland ? "wayland" : "x11");
  // The name the desktop matches the windows to the menu entry by: a Wayland compositor takes the
  // application id, which names the desktop entry; X11 desktops take the window class, which the
  // entry gives as StartupWMClass.
  g_set_prgname(wayland ? core::kIdentity.identifier : "sonorix");
  tune_web_engine();
  // The checking form reports a missing display as a result, where gtk_init() would end the
  // process itself.
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open display"));
  if (!parts_->catalog) parts_->catalog = std::make_unique<core::CommandCatalog>();
  // Looks up the start page now, so a build without its interface fails with a message instead of
  // opening a window with nothing to show.
  if (!AssetCatalog().find(core::kMainWindow.page))
    return std::unexpected(std::string("the interface files are missing"));
  WebKitWebContext* context = webkit_web_context_new();
  if (const std::string extensions = web_extensions_folder(); !extensions.empty())
    webkit_web_context_set_web_extensions_directory(context, extensions.c_str());
  if (parts_->automation) webkit_web_context_set_automation_allowed(context, TRUE);
  static AssetCatalog assets;  // served for the life of the process
  static AppScheme scheme(assets);
  scheme.register_on(context);
  return std::make_unique<App>(std::move(parts_), context, scheme);
}

}  // namespace sonorix::host
