/*
 * Answers the page's requests: handle() sorts them by path and method into the event stream, a
 * call or "not found". A call is checked for its sender, its body is read into a payload, and its
 * name decides between a host operation, answered at once, and a dispatcher command, answered
 * later through the main thread. The reply object is shared with that later step.
 */
#include "host/bridge.h"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "core/app_config.h"
#include "host/main_thread.h"
#include "host/page_reply.h"
#include "host/scheme_handler.h"

namespace sonorix::host {
namespace {

constexpr std::string_view kCallPrefix = "/call/";
constexpr std::string_view kEventsPath = "/events";
constexpr const char* kBytesType = "application/octet-stream";

// Reads until the end or an error, returning what arrived so far; a request without a body gives
// an empty string.
std::string request_body(WebKitURISchemeRequest* request) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  std::string text;
  if (body == nullptr) return text;
  char chunk[16384];
  gssize read = 0;
  while ((read = g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr)) > 0)
    text.append(chunk, static_cast<std::size_t>(read));
  g_object_unref(body);
  return text;
}

// The library strips parameters from the type, so only the bare type is compared, in any letter
// case.
bool sends_bytes(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* type = headers ? soup_message_headers_get_content_type(headers, nullptr) : nullptr;
  return type != nullptr && g_ascii_strcasecmp(type, kBytesType) == 0;
}

// A byte body is not read: the empty payload only marks that the arguments came in that form. An
// empty body or a JSON null becomes {}.
core::CommandPayload read_payload(WebKitURISchemeRequest* request) {
  if (sends_bytes(request)) return core::BytesPayload{};
  const std::string body = request_body(request);
  if (body.empty()) return Json::object();
  // Parses without exceptions; malformed text gives a discarded value, which call() must check
  // for.
  Json args = Json::parse(body, nullptr, false);
  return args.is_null() ? Json::object() : args;
}

// "a%3Ab" becomes "a:b". A broken escape such as "%zz" makes GLib return null, which becomes an
// empty name.
std::string command_name(std::string_view escaped) {
  char* name = g_uri_unescape_string(std::string(escaped).c_str(), nullptr);
  std::string text = name ? name : "";
  g_free(name);
  return text;
}

}  // namespace

Bridge::Bridge(core::Dispatcher& dispatcher, HostOperations& operations, PageEvents& events,
               platform::NativeWindow* window, WebKitWebView* view)
    : dispatcher_(dispatcher),
      operations_(operations),
      events_(events),
      window_(window),
      view_(view) {
  // GObject sets view_ to null when the view goes away, so later checks do not touch a dead
  // object.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

Bridge::~Bridge() {
  // A view that is still alive would otherwise write into this bridge's freed memory when it ends.
  if (view_ != nullptr)
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  events_.close_stream();
}

// Navigation away from the application's origin is refused in every frame, so the page that
// the view shows is the only sender; the view and its address are checked once more here.
bool Bridge::from_own_page(WebKitURISchemeRequest* request) const {
  if (view_ == nullptr || webkit_uri_scheme_request_get_web_view(request) != view_) return false;
  const char* uri = webkit_web_view_get_uri(view_);
  const std::string origin = std::string(core::kAppOrigin) + "/";
  return uri != nullptr && std::string_view(uri).starts_with(origin);
}

void Bridge::handle(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // Expects a path under kBridgePath: "/__bridge/call/ping" leaves "/call/ping", and the command
  // is then "ping".
  std::string_view route = std::string_view(path).substr(kBridgePath.size());
  const char* given_method = webkit_uri_scheme_request_get_http_method(request);
  const std::string_view method = given_method ? given_method : "";

  if (route == kEventsPath && method == "GET") {
    if (from_own_page(request)) {
      events_.open_stream(request);
    } else {
      finish_not_found(request, path);
    }
    return;
  }
  if (!route.starts_with(kCallPrefix) || method != "POST") {
    finish_not_found(request, path);
    return;
  }
  call(command_name(route.substr(kCallPrefix.size())), request);
}

void Bridge::call(std::string_view command, WebKitURISchemeRequest* request) {
  auto reply = std::make_shared<PageReply>(request);
  if (!from_own_page(request)) {
    reply->answer(core::command_error("Not allowed: the page is not the application's own"));
    return;
  }
  core::CommandPayload payload = read_payload(request);
  if (const Json* json = std::get_if<Json>(&payload); json && json->is_discarded()) {
    reply->answer(core::command_error("Malformed arguments for " + std::string(command)));
    return;
  }

  // Tried before the dispatcher, so a name that parses as a host operation never reaches the
  // commands. A byte body counts as no arguments here.
  if (auto operation = parse_host_operation(command)) {
    const Json* args = std::get_if<Json>(&payload);
    reply->answer(operations_.call(*operation, args ? *args : Json::object()));
    return;
  }

  // Commands answer after this handler has returned, on the main thread, in the order their
  // results were posted.
  dispatcher_.dispatch(
      {std::string(command), std::move(payload)}, window_, [reply](core::CommandResult result) {
        post_to_main_thread([reply, result = std::move(result)] { reply->answer(result); });
      });
}

}  // namespace sonorix::host
