#include "platform/linux/portal_request.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace sonorix::platform::portal {
namespace {

// The method call itself only hands back the Request object, which a working portal does at
// once; the user's answer may take much longer.
constexpr std::chrono::milliseconds kReplyTimeout{5000};

// What ends the wait for an answer, and where it is listened for.
struct Wait {
  GDBusConnection* bus = nullptr;
  std::string path;                        // the Request object's
  SignalSubscription* response = nullptr;  // the subscription to its Response
  bool replied = false;                    // the method call came back
  GErrorPtr call_error;                    // why the method call failed
  std::optional<PortalResponse> answer;    // the request's Response
  bool portal_gone = false;
  bool timed_out = false;

  bool over() const { return answer || call_error || portal_gone || timed_out; }
};

// Where the portal puts the request of `token`:
// /org/freedesktop/portal/desktop/request/<our unique name without ':', '.' as '_'>/<token>.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus) + 1;
  std::ranges::replace(sender, '.', '_');
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                 GVariant* parameters, gpointer data) {
  auto* wait = static_cast<Wait*>(data);
  if (wait->answer || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  guint32 code = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &code, &results);
  wait->answer = PortalResponse{code, GVariantPtr(results)};
}

SignalSubscription subscribe_response(Wait& wait) {
  return SignalSubscription(wait.bus, kPortalName, "org.freedesktop.portal.Request", "Response",
                            wait.path.c_str(), nullptr, &on_response, &wait);
}

// The portal's name changed hands. Its first owner coming (the bus starting the portal for our
// call) is no reason to stop waiting; the owner the request was made with leaving is.
void on_portal_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, gpointer data) {
  const gchar* old_owner = "";
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)")))
    g_variant_get(parameters, "(&s&s&s)", nullptr, &old_owner, nullptr);
  if (*old_owner != '\0') static_cast<Wait*>(data)->portal_gone = true;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* wait = static_cast<Wait*>(data);
  wait->replied = true;
  GError* raw_error = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  GErrorPtr error(raw_error);
  if (!reply) {
    // Cancelled once the wait was over for another reason, which is the one to report.
    if (!g_error_matches(raw_error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      wait->call_error = std::move(error);
    return;
  }
  const gchar* handle = nullptr;
  g_variant_get(reply.get(), "(&o)", &handle);
  if (wait->path != handle) {  // a portal that ignores handle_token
    wait->path = handle;
    *wait->response = subscribe_response(*wait);
  }
}

gboolean on_timeout(gpointer data) {
  static_cast<Wait*>(data)->timed_out = true;
  return G_SOURCE_REMOVE;
}

void close_request(GDBusConnection* bus, const std::string& path) {
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus, kPortalName, path.c_str(), "org.freedesktop.portal.Request", "Close", nullptr, nullptr,
      G_DBUS_CALL_FLAGS_NONE, static_cast<int>(kReplyTimeout.count()), nullptr, nullptr));
}

}  // namespace

std::string portal_token() {
  static std::atomic<unsigned> counter{0};
  return "sonorix" + std::to_string(++counter);
}

std::expected<PortalResponse, std::string> call_portal_request(
    GDBusConnection* bus, const char* interface, const char* method,
    const std::function<GVariant*(const std::string& token)>& parameters,
    std::chrono::milliseconds timeout) {
  const std::string token = portal_token();
  const MainContextPtr context(g_main_context_new());
  const ThreadDefaultContext on_context(context.get());
  Wait wait;
  wait.bus = bus;
  wait.path = request_path(bus, token);
  // Declared after `wait` and before the subscriptions, so that it runs once they are gone.
  const ContextDrain drain(context.get());
  const SignalSubscription portal_owner(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                        "NameOwnerChanged", "/org/freedesktop/DBus", kPortalName,
                                        &on_portal_owner_changed, &wait);
  SignalSubscription response = subscribe_response(wait);
  wait.response = &response;

  const GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  g_dbus_connection_call(bus, kPortalName, kPortalPath, interface, method, parameters(token),
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                         static_cast<int>(std::min(timeout, kReplyTimeout).count()),
                         cancellable.get(), &on_reply, &wait);
  const SourcePtr timer(g_timeout_source_new(static_cast<guint>(timeout.count())));
  g_source_set_callback(timer.get(), &on_timeout, &wait, nullptr);
  g_source_attach(timer.get(), context.get());

  while (!wait.over()) g_main_context_iteration(context.get(), TRUE);
  if (!wait.replied) {
    g_cancellable_cancel(cancellable.get());
    while (!wait.replied) g_main_context_iteration(context.get(), TRUE);
  }

  if (wait.answer) return std::move(*wait.answer);
  if (wait.call_error) return std::unexpected(error_text(wait.call_error.get()));
  if (wait.portal_gone) return std::unexpected("the desktop portal stopped before it answered");
  // Nobody answered: closing the request takes its dialog away.
  close_request(bus, wait.path);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
  return std::unexpected("the desktop gave no answer within " + std::to_string(seconds) +
                         " seconds");
}

std::expected<std::uint32_t, std::string> read_portal_property(GDBusConnection* bus,
                                                               const char* interface,
                                                               const char* name,
                                                               std::chrono::milliseconds timeout) {
  GError* raw_error = nullptr;
  const GVariantPtr reply(g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      static_cast<int>(timeout.count()), nullptr, &raw_error));
  const GErrorPtr error(raw_error);
  if (!reply) return std::unexpected(error_text(raw_error));
  GVariant* raw_value = nullptr;
  g_variant_get(reply.get(), "(v)", &raw_value);
  const GVariantPtr value(raw_value);
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32))
    return std::unexpected(std::string("the portal's ") + name + " is not a number");
  return g_variant_get_uint32(value.get());
}

}  // namespace sonorix::platform::portal
