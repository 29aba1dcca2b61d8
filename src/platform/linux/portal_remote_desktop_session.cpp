/*
 * Opens a remote desktop session with the desktop portal over D-Bus and sends keysyms through it.
 * Opening has a fixed order on one private connection: the portal's properties are checked, then
 * CreateSession, SelectDevices and Start follow, each answered before the next is sent. Start may
 * return a restore token, which is written to the token file and offered by the next
 * SelectDevices. An open session collects its end signals in a main context of its own, which runs
 * only when a method here drains it. An end signal or a failed key sets ended_ for good, so the
 * owner has to open another session.
 */
#include "platform/linux/portal_remote_desktop_session.h"

#include <chrono>

#include "platform/linux/portal_request.h"
#include "platform/linux/portal_restore_token_file.h"

namespace sonorix::platform::portal::remote_desktop {
namespace {

using namespace std::chrono_literals;

// A bit in the portal's device masks, so it is tested with & against both the offered and the
// granted devices.
constexpr std::uint32_t kKeyboard = 1;
constexpr std::uint32_t kPersistUntilRevoked = 2;
// The interface version from which SelectDevices takes persist_mode and restore_token.
constexpr std::uint32_t kPersistenceVersion = 2;
// Also bounds how long one key can hold the session's mutex, and so how long alive() on another
// thread may block.
constexpr int kKeyTimeoutMs = 2000;
// Long enough for the user to read the consent dialog.
constexpr auto kConsentPatience = 120s;

OpenFailure failed(std::string text) { return {std::move(text), false}; }

// Sets the declined flag, which lets the caller tell a refusal from a portal that is missing or
// broken.
OpenFailure declined(std::string reason) {
  return {"The desktop did not allow Sonorix to type: " + std::move(reason), true};
}

// Makes a new connection instead of taking GLib's shared one, because the session closes its
// connection to end itself. Closing the shared one would cut off every other user of the bus in
// the process.
std::expected<GObjectPtr<GDBusConnection>, std::string> connect_session_bus() {
  GError* raw_error = nullptr;
  GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  if (!address) {
    GErrorPtr error(raw_error);
    return std::unexpected(error_text(raw_error));
  }
  // The message bus flag makes GLib register with the bus and receive a unique name; request paths
  // are built from that name.
  GObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!bus) return std::unexpected(error_text(raw_error));
  // With this set, GLib would end the whole process when the bus connection drops.
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  return bus;
}

std::string describe(const PortalResponse& response, const char* step) {
  return std::string("the desktop portal ended ") + step + " (response " +
         std::to_string(response.code) + ")";
}

// A `u` result, or `fallback` when the results lack it.
std::uint32_t uint_result(const PortalResponse& response, const char* key, std::uint32_t fallback) {
  // The lookup leaves the value untouched when the key is missing or has another type, so the
  // fallback survives.
  guint32 value = fallback;
  g_variant_lookup(response.results.get(), key, "u", &value);
  return value;
}

// Builds the arguments as a floating variant, which the D-Bus call takes over. A portal of version
// 1 gets only the handle token and the device type; from version 2 on the persist mode is added,
// and a stored token if it has the form of a UUID.
GVariant* select_devices_arguments(const std::string& session, const std::string& token,
                                   std::uint32_t version, const std::filesystem::path& token_file) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(kKeyboard));
  if (version >= kPersistenceVersion) {
    g_variant_builder_add(&options, "{sv}", "persist_mode",
                          g_variant_new_uint32(kPersistUntilRevoked));
    // The portal refuses the whole call for a token that is not one of its own.
    if (auto stored = read_restore_token(token_file);
        stored && g_uuid_string_is_valid(stored->c_str()))
      g_variant_builder_add(&options, "{sv}", "restore_token",
                            g_variant_new_string(stored->c_str()));
  }
  // The format a{sv} takes the builder itself and ends it, so no separate end call is needed.
  return g_variant_new("(oa{sv})", session.c_str(), &options);
}

// Options that name the request's handle token, and the session's when one is made.
GVariant* token_options(const std::string& token, const std::string& session_token = {}) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  if (!session_token.empty())
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(session_token.c_str()));
  return g_variant_builder_end(&options);
}

// CreateSession: the session's object path.
std::expected<std::string, OpenFailure> create_session(GDBusConnection* bus) {
  // The session and the request each need a token of their own. If this is the first use of the
  // counter, the session gets sonorix1 and the request sonorix2.
  const std::string session_token = portal_token();
  auto created = call_portal_request(
      bus, kRemoteDesktopInterface, "CreateSession",
      [&](const std::string& token) {
        return g_variant_new("(@a{sv})", token_options(token, session_token));
      },
      kConsentPatience);
  if (!created) return std::unexpected(failed(created.error()));
  if (created->code != 0) return std::unexpected(failed(describe(*created, "CreateSession")));
  // A string in the portal's documentation, an object path in some versions.
  GVariantPtr handle(g_variant_lookup_value(created->results.get(), "session_handle", nullptr));
  // Reading the string below is only valid for these types, so a missing or different value is
  // turned away first.
  if (!handle || !(g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_STRING) ||
                   g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_OBJECT_PATH)))
    return std::unexpected(failed("the desktop portal made a session without a handle"));
  return std::string(g_variant_get_string(handle.get(), nullptr));
}

}  // namespace

std::expected<std::shared_ptr<RemoteDesktopSession>, OpenFailure> RemoteDesktopSession::open(
    const std::filesystem::path& token_file) {
  auto bus = connect_session_bus();
  if (!bus) return std::unexpected(failed("There is no session bus: " + bus.error()));
  // Read before any request is made, so a desktop without a portal fails here and no dialog
  // appears.
  auto types =
      read_portal_property(bus->get(), kRemoteDesktopInterface, "AvailableDeviceTypes", 5000ms);
  if (!types)
    return std::unexpected(
        failed("The desktop portal does not offer keyboard control: " + types.error()));
  // A mask of 3 passes, since 3 & 1 is 1; a mask of 2 gives 0 and is refused.
  if ((*types & kKeyboard) == 0)
    return std::unexpected(failed("The desktop portal cannot control the keyboard here"));
  // An unreadable version counts as 1, which leaves out the options that version 1 does not know.
  const std::uint32_t version =
      read_portal_property(bus->get(), kRemoteDesktopInterface, "version", 5000ms).value_or(1);

  auto handle = create_session(bus->get());
  if (!handle) return std::unexpected(handle.error());
  // From here on, dropping the session closes its connection and so the portal's session.
  auto session = std::make_shared<RemoteDesktopSession>(std::move(*bus), std::move(*handle));
  // The local bus pointer was moved into the session, so the remaining calls must use the
  // session's connection.
  GDBusConnection* connection = session->bus();
  const std::string& path = session->handle();

  auto selected = call_portal_request(
      connection, kRemoteDesktopInterface, "SelectDevices",
      [&](const std::string& token) {
        return select_devices_arguments(path, token, version, token_file);
      },
      kConsentPatience);
  if (!selected) return std::unexpected(failed(selected.error()));
  // Code 1 means the user dismissed the request and is reported as declined; other nonzero codes
  // count as failures.
  if (selected->code == 1) return std::unexpected(declined("the keyboard was not chosen"));
  if (selected->code != 0) return std::unexpected(failed(describe(*selected, "SelectDevices")));

  auto started = call_portal_request(
      connection, kRemoteDesktopInterface, "Start",
      [&](const std::string& token) {
        return g_variant_new("(os@a{sv})", path.c_str(), "", token_options(token));
      },
      kConsentPatience);
  if (!started) return std::unexpected(failed(started.error()));
  if (started->code == 1)
    return std::unexpected(declined("the request to control the keyboard was declined"));
  if (started->code != 0) return std::unexpected(failed(describe(*started, "Start")));
  // Start can succeed without granting the keyboard. Missing devices read as 0 and are treated as
  // a refusal too.
  if ((uint_result(*started, "devices", 0) & kKeyboard) == 0)
    return std::unexpected(declined("keyboard control was not granted"));

  // A portal that keeps the grant hands out a new token on every start; the old one is spent.
  const char* restore_token = nullptr;
  // The string is borrowed from the results and must be used while they live. A failed write is
  // ignored because the session already works; only a later opening is affected.
  if (g_variant_lookup(started->results.get(), "restore_token", "&s", &restore_token))
    (void)store_restore_token(token_file, restore_token);
  return session;
}

// GDBus delivers a signal to the context that is the thread's default at the time of subscribing,
// so the private context is pushed before both subscriptions. They hold a plain pointer to this
// object, which therefore must not move.
RemoteDesktopSession::RemoteDesktopSession(GObjectPtr<GDBusConnection> bus, std::string handle)
    : bus_(std::move(bus)), handle_(std::move(handle)), signals_(g_main_context_new()) {
  ThreadDefaultContext thread_default(signals_.get());
  closed_.emplace(bus_.get(), kPortalName, "org.freedesktop.portal.Session", "Closed",
                  handle_.c_str(), nullptr, on_ended, this);
  // The portal already owns its name by now, so any change of owner means that the session's
  // portal is gone.
  portal_owner_.emplace(bus_.get(), "org.freedesktop.DBus", "org.freedesktop.DBus",
                        "NameOwnerChanged", "/org/freedesktop/DBus", kPortalName, on_ended, this);
}

// The order matters: the subscriptions go first so that nothing new is queued, then what is still
// queued runs while the object exists, and closing the connection last ends the portal's session.
RemoteDesktopSession::~RemoteDesktopSession() {
  closed_.reset();
  portal_owner_.reset();
  run_pending(signals_.get());  // see ContextDrain
  g_dbus_connection_close_sync(bus_.get(), nullptr, nullptr);
}

// Runs on whichever thread drains the context. Outside the destructor that thread holds the mutex,
// so the flag needs no atomic.
void RemoteDesktopSession::on_ended(GDBusConnection*, const char*, const char*, const char*,
                                    const char*, GVariant*, gpointer self) {
  static_cast<RemoteDesktopSession*>(self)->ended_ = true;
}

void RemoteDesktopSession::take_signals() { run_pending(signals_.get()); }

bool RemoteDesktopSession::alive() {
  std::lock_guard lock(mutex_);
  take_signals();
  // The connection is checked as well, since losing the bus itself brings neither of the two
  // signals.
  return !ended_ && !g_dbus_connection_is_closed(bus_.get());
}

std::expected<void, std::string> RemoteDesktopSession::send_keysym(std::uint32_t keysym,
                                                                   bool pressed) {
  std::lock_guard lock(mutex_);
  // Drained first, so that a session closed since the last key is noticed before another is sent.
  take_signals();
  if (ended_) return std::unexpected("the desktop ended the keyboard control session");
  // One event at a time: the portal hands calls to a pool of threads, so events sent without
  // waiting for each reply could reach the desktop out of order.
  GError* raw_error = nullptr;
  // The portal takes the keysym as a signed integer and the state as 1 for pressed, 0 for
  // released. The null stands for an empty options dictionary.
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus_.get(), kPortalName, kPortalPath, kRemoteDesktopInterface, "NotifyKeyboardKeysym",
      g_variant_new("(oa{sv}iu)", handle_.c_str(), nullptr, static_cast<gint32>(keysym),
                    pressed ? 1u : 0u),
      G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NONE, kKeyTimeoutMs, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (reply) return {};
  ended_ = true;  // the next synthesizer starts a new session
  return std::unexpected("the desktop portal did not take the key: " + error_text(raw_error));
}

}  // namespace sonorix::platform::portal::remote_desktop
