/*
 * Reads, writes and deletes secrets in the desktop keyring through libsecret, keyed by a service
 * and a user name. Opening an entry checks both names and contacts the Secret Service once, so a
 * service that can't be reached fails there and not at the first read. The entry then does its
 * work in lambdas handed to call_with_timeout, each with its own copies of the names and a
 * cancellable that it passes on to the blocking calls. Failures come back as CredentialError
 * values, which keep "no such entry" apart from other errors.
 */
#include "platform/linux/secret_service_store.h"

#include <libsecret/secret.h>

#include "platform/linux/secret_service_call.h"

namespace sonorix::platform::secret {
namespace {

// DONT_MATCH_NAME makes lookups compare only the attributes, so an item stored under another
// schema name still matches. The entry with the null name ends the attribute list. The schema is
// static because callers keep using the returned pointer.
const SecretSchema* schema() {
  static const SecretSchema generic = {"org.freedesktop.Secret.Generic",
                                       SECRET_SCHEMA_DONT_MATCH_NAME,
                                       {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
  return &generic;
}

// unique_ptr skips its deleter for a null pointer, so the three deleters here need no null check
// of their own.
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// Copies the message into the result, since the GError is freed when the caller's ErrorPtr goes
// out of scope.
CredentialError other(const ErrorPtr& error) {
  return {CredentialError::Kind::Other, error ? error->message : "Unknown Secret Service error"};
}

CredentialError no_entry() { return {CredentialError::Kind::NoEntry, kNoEntryText}; }

class SecretServiceEntry final : public CredentialEntry {
 public:
  SecretServiceEntry(std::string service, std::string user)
      : service_(std::move(service)), user_(std::move(user)) {}

  std::expected<std::string, CredentialError> read_secret() override {
    return call_with_timeout<std::string>(
        [service = service_,
         user = user_](GCancellable* cancellable) -> std::expected<std::string, CredentialError> {
          GError* raw = nullptr;
          // The temporary attribute table lives until the end of this full expression, so it
          // outlasts the blocking call that reads it.
          ValuePtr value(secret_password_lookupv_binary_sync(
              schema(), attributes(service, user).get(), cancellable, &raw));
          ErrorPtr error(raw);
          // The lookup returns null both on failure and when nothing matches. Testing the error
          // first keeps a failed call from being reported as a missing entry.
          if (error) return std::unexpected(other(error));
          if (!value) return std::unexpected(no_entry());
          gsize length = 0;
          const gchar* data = secret_value_get(value.get(), &length);
          // Built from the explicit length, so NUL bytes inside the secret survive. The copy is
          // made while value still owns the buffer.
          return std::string(data, length);
        });
  }

  std::expected<void, CredentialError> write_secret(std::string_view secret) override {
    return call_with_timeout<void>(
        [service = service_, user = user_, secret = std::string(secret)](
            GCancellable* cancellable) -> std::expected<void, CredentialError> {
          ValuePtr value(
              secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
          // The label is what keyring programs display, for example "alice@mail" for user "alice"
          // and service "mail". Lookups use the attributes, not this text.
          const std::string label = user + "@" + service;
          GError* raw = nullptr;
          // Storing with attributes that match an existing item in the default collection updates
          // that item, so a second write replaces the secret.
          secret_password_storev_binary_sync(schema(), attributes(service, user).get(),
                                             SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
                                             cancellable, &raw);
          ErrorPtr error(raw);
          if (error) return std::unexpected(other(error));
          return {};
        });
  }

  std::expected<void, CredentialError> remove() override {
    return call_with_timeout<void>([service = service_, user = user_](GCancellable* cancellable)
                                       -> std::expected<void, CredentialError> {
      GError* raw = nullptr;
      // Three outcomes follow: an error, TRUE for something deleted, or FALSE without an error,
      // which needs the extra search below to tell a locked item from a missing one.
      const bool removed =
          secret_password_clearv_sync(schema(), attributes(service, user).get(), cancellable, &raw);
      ErrorPtr error(raw);
      if (error) return std::unexpected(other(error));
      if (removed) return {};
      // libsecret reports "nothing matched" as FALSE without an error, also when the entry
      // exists in a locked keyring.
      if (holds_locked_item(service, user, cancellable))
        return std::unexpected(CredentialError{CredentialError::Kind::Other, kLockedText});
      return std::unexpected(no_entry());
    });
  }

 private:
  // The null ends the variable argument list. The attribute names have to be those declared in
  // schema().
  static AttributesPtr attributes(const std::string& service, const std::string& user) {
    return AttributesPtr(secret_attributes_build(schema(), "service", service.c_str(), "username",
                                                 user.c_str(), nullptr));
  }

  // Asks the service itself: libsecret's own search leaks the items it makes for locked entries.
  static bool holds_locked_item(const std::string& service, const std::string& user,
                                GCancellable* cancellable) {
    // A failure in this helper counts as "not locked", so remove() then reports a missing entry.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, nullptr);
    if (bus == nullptr) return false;
    GVariantBuilder query;
    g_variant_builder_init(&query, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&query, "{ss}", "service", service.c_str());
    g_variant_builder_add(&query, "{ss}", "username", user.c_str());
    // The call takes over the floating parameter tuple, which has itself consumed the builder, so
    // neither is freed here. The -1 selects the default D-Bus timeout.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "SearchItems", g_variant_new("(a{ss})", &query),
        G_VARIANT_TYPE("(aoao)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable, nullptr);
    g_object_unref(bus);
    if (reply == nullptr) return false;
    // SearchItems answers with two path arrays, unlocked items at index 0 and locked ones at index
    // 1. One locked path is enough for true.
    GVariant* locked = g_variant_get_child_value(reply, 1);
    const bool any = g_variant_n_children(locked) > 0;
    g_variant_unref(locked);
    g_variant_unref(reply);
    return any;
  }

  std::string service_;
  std::string user_;
};

}  // namespace

std::string timeout_text() {
  // The division is on whole numbers, so a count of 2500 would read as 2 seconds.
  return "The Secret Service did not answer within " + std::to_string(kCallTimeout.count() / 1000) +
         " seconds";
}

std::expected<std::unique_ptr<CredentialEntry>, std::string> SecretServiceStore::open_entry(
    std::string_view service, std::string_view user) {
  // The names later travel as C strings, where a NUL would cut them short: "a\0b" would address
  // the entry "a". D-Bus strings also have to be valid UTF-8.
  for (std::string_view name : {service, user}) {
    if (name.find('\0') != std::string_view::npos ||
        !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
      return std::unexpected("Entry names must be valid UTF-8 text without NUL characters");
  }
  // Reaching the service here makes a missing or stuck Secret Service an error of the open.
  auto reached = call_with_timeout<void>(
      [](GCancellable* cancellable) -> std::expected<void, CredentialError> {
        GError* raw = nullptr;
        SecretService* proxy =
            secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &raw);
        ErrorPtr error(raw);
        // Only the success of the connection matters here, so the reference to the proxy is
        // dropped at once.
        if (proxy != nullptr) g_object_unref(proxy);
        if (error) return std::unexpected(other(error));
        return {};
      });
  if (!reached) return std::unexpected(reached.error().text);
  return std::make_unique<SecretServiceEntry>(std::string(service), std::string(user));
}

}  // namespace sonorix::platform::secret

namespace sonorix::platform {

std::unique_ptr<CredentialStore> make_credential_store() {
  return std::make_unique<secret::SecretServiceStore>();
}

}  // namespace sonorix::platform
