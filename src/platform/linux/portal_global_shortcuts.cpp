/*
 * Turns shortcut signals from the desktop portal into key events for one handler. The first
 * dictation binding makes register_binding open a session and bind, blocking until the portal
 * answers; later ones only replace the stored binding. Signals come in separately: on_signal
 * checks their shape and session, then on_shortcut filters them by what is registered and what is
 * already down. The cancel key causes no portal request of its own and only sets a flag that
 * on_shortcut reads.
 */
#include "platform/linux/portal_global_shortcuts.h"

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/linux/portal_glib.h"
#include "platform/linux/portal_global_shortcuts_trigger.h"
#include "platform/linux/portal_request.h"

namespace sonorix::platform::portal {
namespace {

using namespace std::chrono_literals;

constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
// These ids come back in the portal's signals and lists, so on_shortcut and holds_dictate compare
// against the same constants that are offered.
constexpr const char* kDictate = "dictate";
constexpr const char* kCancel = "cancel";
// The same in every run: KDE's portal keeps the keys the user gave the shortcuts under a
// component named after the session's token, so a new token each run would lose them.
constexpr const char* kSessionToken = "sonorix_shortcuts";
// Matched as a whole binding: Escape with a modifier is not the cancel key and is registered as a
// dictation binding.
constexpr KeyBinding kCancelKey{kNoModifier, Key::Escape};
// Opening a session shows nothing; binding may wait for the user in a dialog.
constexpr auto kSessionTimeout = 10s;
constexpr auto kBindTimeout = 120s;
constexpr auto kVersionTimeout = 1s;

// Returns a floating reference, which the g_variant_new call it is passed to takes over, so
// callers do not unref it.
GVariant* handle_options(const std::string& token) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  return g_variant_builder_end(&options);
}

void add_shortcut(GVariantBuilder* shortcuts, const char* id, const char* description,
                  const std::optional<std::string>& trigger) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(description));
  // Without a trigger the entry is left out altogether rather than sent empty.
  if (trigger)
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                          g_variant_new_string(trigger->c_str()));
  g_variant_builder_add(shortcuts, "(s@a{sv})", id, g_variant_builder_end(&properties));
}

// The session's object path from CreateSession's results; portals before 1.17 give it as a
// string, later ones as an object path.
std::optional<std::string> session_handle(GVariant* results) {
  // Looked up without an expected type, since two types are accepted; g_variant_get_string reads
  // both.
  GVariantPtr value(g_variant_lookup_value(results, "session_handle", nullptr));
  if (!value || !(g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING) ||
                  g_variant_is_of_type(value.get(), G_VARIANT_TYPE_OBJECT_PATH)))
    return std::nullopt;
  return std::string(g_variant_get_string(value.get(), nullptr));
}

// The shortcuts offered to the desktop: "dictate" with the dictation binding as its preferred
// trigger, and "cancel" without one.
GVariant* offered_shortcuts(const std::string& trigger) {
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  add_shortcut(&shortcuts, kDictate, "Start and stop a dictation", trigger);
  add_shortcut(&shortcuts, kCancel, "Cancel the recording", std::nullopt);
  return g_variant_builder_end(&shortcuts);
}

// Whether a request's "shortcuts" result (a(sa{sv})) holds the dictation shortcut.
bool holds_dictate(const PortalResponse& response) {
  GVariantPtr shortcuts(
      g_variant_lookup_value(response.results.get(), "shortcuts", G_VARIANT_TYPE("a(sa{sv})")));
  // A missing list, or one of another type, counts as not holding the shortcut.
  if (!shortcuts) return false;
  GVariantIter iter;
  g_variant_iter_init(&iter, shortcuts.get());
  const gchar* id = nullptr;
  // The id is borrowed from the list and the properties are skipped, so the early return has
  // nothing to free.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, nullptr))
    if (std::string_view(id) == kDictate) return true;
  return false;
}

constexpr std::string_view kNoSession = "The desktop did not open a shortcuts session: ";
constexpr std::string_view kRefused = "The desktop did not grant the shortcuts: ";
constexpr std::string_view kNothingBound =
    "The desktop bound no shortcut for Sonorix: give “Start and stop a dictation” a key "
    "in the desktop's keyboard shortcut settings (on Plasma: System Settings → Shortcuts "
    "→ Sonorix).";

// Owns one portal session and reports at most one dictation binding at a time. The signal
// subscription holds a raw pointer to this object, so it can be neither copied nor moved.
class PortalGlobalShortcuts final : public GlobalHotkeys {
 public:
  // Subscribes to all signals of the interface before any session exists, so none is missed
  // between binding and listening. This relies on bus_ being declared ahead of signals_.
  PortalGlobalShortcuts(GObjectPtr<GDBusConnection> bus, KeyHandler handler)
      : bus_(std::move(bus)),
        handler_(std::move(handler)),
        signals_(bus_.get(), kPortalName, kInterface, nullptr, kPortalPath, nullptr,
                 &PortalGlobalShortcuts::on_signal, this) {}

  ~PortalGlobalShortcuts() override {
    // Unsubscribes first, so that no signal reaches an object that is going away.
    signals_.reset();
    if (session_.empty()) return;
    g_dbus_connection_call(bus_.get(), kPortalName, session_.c_str(),
                           "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    // Close was queued without waiting for a reply; the flush sends it out even if the process
    // exits right after.
    g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
  }

  PortalGlobalShortcuts(const PortalGlobalShortcuts&) = delete;
  PortalGlobalShortcuts& operator=(const PortalGlobalShortcuts&) = delete;

  std::expected<void, std::string> register_binding(const KeyBinding& binding) override {
    // Succeeds without a session: until a dictation binding opens one, no cancel signal can get
    // past on_signal.
    if (binding == kCancelKey) {
      cancel_held_ = true;
      return {};
    }
    if (!bound_) {
      // A failure leaves bound_ false, so the next dictation binding tries again.
      if (auto bound = bind(binding); !bound) return bound;
      bound_ = true;
    }
    // If Ctrl+Space was bound first and F9 is registered later, the portal is not told: its
    // "dictate" signal is then reported as F9.
    dictation_ = binding;
    return {};
  }

  void unregister_binding(const KeyBinding& binding) override {
    if (binding == kCancelKey) {
      cancel_held_ = false;
    } else if (binding == dictation_) {
      // The portal keeps the shortcut; only its signals are dropped from here on. Clearing the
      // down flag lets the first press after a new registration through, even if the release was
      // dropped meanwhile.
      dictation_.reset();
      dictate_down_ = false;
    }
  }

 private:
  // Portals differ in where they take the shortcuts: xdg-desktop-portal-kde 5.27 registers only
  // those named in CreateSession (and answers BindShortcuts by opening System Settings), newer
  // portals only those given to BindShortcuts. So the session is opened with them, and
  // BindShortcuts is asked only when the session does not hold them already.
  std::expected<void, std::string> bind(const KeyBinding& dictation) {
    const std::string trigger = preferred_trigger(dictation);
    // A session opened by an earlier attempt whose binding failed is used again.
    if (session_.empty()) {
      auto session = create_session(trigger);
      if (!session) return std::unexpected(session.error());
      session_ = std::move(*session);
    }
    auto listed = call_portal_request(
        bus_.get(), kInterface, "ListShortcuts",
        [&](const std::string& token) {
          return g_variant_new("(o@a{sv})", session_.c_str(), handle_options(token));
        },
        kSessionTimeout);
    // Only a clear yes ends here. A failed or refused listing is no error and goes on to
    // BindShortcuts.
    if (listed && listed->code == 0 && holds_dictate(*listed)) return {};

    auto answer = call_portal_request(
        bus_.get(), kInterface, "BindShortcuts",
        [&](const std::string& token) {
          return g_variant_new("(o@a(sa{sv})s@a{sv})", session_.c_str(), offered_shortcuts(trigger),
                               "", handle_options(token));
        },
        kBindTimeout);
    if (!answer) return std::unexpected(std::string(kRefused) + answer.error());
    // The portal's response code 1 means the user cancelled; other codes above 0 mean the request
    // ended some other way.
    if (answer->code == 1)
      return std::unexpected(std::string(kRefused) + "the request was dismissed.");
    if (answer->code != 0)
      return std::unexpected(std::string(kRefused) + "the desktop refused them.");
    // Success alone is not enough, as the answer may list no dictation shortcut.
    if (!holds_dictate(*answer)) return std::unexpected(std::string(kNothingBound));
    return {};
  }

  std::expected<std::string, std::string> create_session(const std::string& trigger) {
    auto created = call_portal_request(
        bus_.get(), kInterface, "CreateSession",
        [&](const std::string& token) {
          GVariantBuilder options;
          g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
          g_variant_builder_add(&options, "{sv}", "handle_token",
                                g_variant_new_string(token.c_str()));
          // handle_token names this one request, while this token names the session that outlives
          // it.
          g_variant_builder_add(&options, "{sv}", "session_handle_token",
                                g_variant_new_string(kSessionToken));
          g_variant_builder_add(&options, "{sv}", "shortcuts", offered_shortcuts(trigger));
          // Given the builder itself, g_variant_new ends it, so there is no g_variant_builder_end
          // here.
          return g_variant_new("(a{sv})", &options);
        },
        kSessionTimeout);
    if (!created) return std::unexpected(std::string(kNoSession) + created.error());
    if (created->code != 0) return std::unexpected(std::string(kNoSession) + "it refused.");
    auto session = session_handle(created->results.get());
    if (!session) return std::unexpected(std::string(kNoSession) + "it named no session.");
    return std::move(*session);
  }

  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* signal, GVariant* parameters, gpointer self) {
    const std::string_view name = signal;
    // The subscription also delivers the interface's other signals. The type must be checked
    // before g_variant_get, which requires a matching format.
    if ((name != "Activated" && name != "Deactivated") ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})")))
      return;
    const gchar* session = nullptr;
    const gchar* shortcut = nullptr;
    // The strings are borrowed from the parameters; the timestamp and options are skipped.
    g_variant_get(parameters, "(&o&sta{sv})", &session, &shortcut, nullptr, nullptr);
    auto* keys = static_cast<PortalGlobalShortcuts*>(self);
    // Drops signals that name another session or come before ours is open.
    if (!keys->session_.empty() && keys->session_ == session)
      keys->on_shortcut(shortcut, name == "Activated");
  }

  // A press while the shortcut is down (the desktop repeats Activated at the key-repeat rate
  // while the keys are held) and a release without a press are dropped.
  void on_shortcut(std::string_view id, bool pressed) {
    const KeyState state = pressed ? KeyState::Pressed : KeyState::Released;
    if (id == kDictate) {
      // Activated, Activated, Deactivated reaches the handler as one Pressed and one Released.
      if (!dictation_ || pressed == dictate_down_) return;
      dictate_down_ = pressed;
      handler_(*dictation_, state);
    } else if (id == kCancel) {
      // Only a press needs the cancel key to be registered. If it is unregistered while down, the
      // release still goes through, so the handler sees the press end.
      if ((pressed && !cancel_held_) || pressed == cancel_down_) return;
      cancel_down_ = pressed;
      handler_(kCancelKey, state);
    }
  }

  GObjectPtr<GDBusConnection> bus_;
  std::string session_;  // empty until the first dictation binding opens it
  KeyHandler handler_;
  SignalSubscription signals_;
  // Set by the first successful bind and not cleared by unregistering, so later bindings skip the
  // portal.
  bool bound_ = false;
  // The binding the handler is given for "dictate"; empty while none is registered.
  std::optional<KeyBinding> dictation_;
  // Whether the cancel key is registered, not whether it is down; cancel_down_ tells that.
  bool cancel_held_ = false;
  bool dictate_down_ = false;
  bool cancel_down_ = false;
};

}  // namespace

bool offers_global_shortcuts() {
  const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return false;
  auto version = read_portal_property(bus.get(), kInterface, "version", kVersionTimeout);
  return version && *version >= 1;
}

std::expected<std::unique_ptr<GlobalHotkeys>, std::string> make_portal_global_shortcuts(
    KeyHandler handler) {
  GError* raw_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  // Null on success. The message is read only when there is no bus, and GLib has set the error
  // then.
  const GErrorPtr error(raw_error);
  if (!bus)
    return std::unexpected("The desktop portal cannot be reached: " + std::string(error->message));
  return std::make_unique<PortalGlobalShortcuts>(std::move(bus), std::move(handler));
}

}  // namespace sonorix::platform::portal
