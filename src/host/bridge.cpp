#include "host/bridge.h"

#include <memory>

#include "core/app_config.h"
#include "host/main_thread.h"
#include "host/page_reply.h"

namespace sonorix::host {
namespace {

constexpr const char* kHandlerName = "sonorix";

std::string property_text(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  g_object_unref(value);
  return text;
}

// A message carries either `args`, a JSON object, or `bytes`, a raw byte body (which the core's
// commands never accept in place of their arguments).
core::CommandPayload read_payload(JSCValue* message) {
  if (jsc_value_object_has_property(message, "bytes")) return core::BytesPayload{};
  JSCValue* args = jsc_value_object_get_property(message, "args");
  core::CommandPayload payload = Json::object();
  if (!jsc_value_is_undefined(args) && !jsc_value_is_null(args)) {
    char* json = jsc_value_to_json(args, 0);
    payload = json ? Json::parse(json, nullptr, false) : Json::object();
    g_free(json);
  }
  g_object_unref(args);
  return payload;
}

}  // namespace

void Bridge::attach(WebKitUserContentManager* manager, WebKitWebView* view) {
  view_ = view;
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  g_signal_connect(manager, "script-message-with-reply-received::sonorix", G_CALLBACK(on_message),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                         nullptr);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<Bridge*>(self)->handle(message, reply);
  return TRUE;
}

// Navigation away from the application's origin is refused in every frame, so the page that
// the view shows is the only sender; its address is checked once more here.
bool Bridge::from_own_page() const {
  if (view_ == nullptr) return false;
  const char* uri = webkit_web_view_get_uri(view_);
  const std::string origin = std::string(core::kAppOrigin) + "/";
  return uri != nullptr && std::string_view(uri).starts_with(origin);
}

void Bridge::handle(JSCValue* message, WebKitScriptMessageReply* webkit_reply) {
  PageReply reply(webkit_reply);
  if (!from_own_page()) {
    reply.answer_now(message,
                     core::command_error("Not allowed: the page is not the application's own"));
    return;
  }
  if (!jsc_value_is_object(message)) {
    reply.answer_now(message, core::command_error("Malformed message"));
    return;
  }
  const std::string command = property_text(message, "cmd");
  core::CommandPayload payload = read_payload(message);
  if (const Json* json = std::get_if<Json>(&payload); json && json->is_discarded()) {
    reply.answer_now(message, core::command_error("Malformed arguments for " + command));
    return;
  }

  if (auto operation = parse_host_operation(command)) {
    const Json* args = std::get_if<Json>(&payload);
    reply.answer_now(message, operations_.call(*operation, args ? *args : Json::object()));
    return;
  }

  // Commands answer after this handler has returned, on the main thread, in the order their
  // results were posted.
  auto later = std::make_shared<PageReply>(webkit_reply);
  dispatcher_.dispatch({command, std::move(payload)}, window_,
                       [this, later](core::CommandResult result) {
                         post_to_main_thread([this, later, result = std::move(result)] {
                           PageReply::answer_later(later, view_, result);
                         });
                       });
}

}  // namespace sonorix::host
