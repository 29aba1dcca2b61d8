#include "host/page_reply.h"

#include <string>

#include "host/main_thread.h"
#include "host/page_events.h"

namespace sonorix::host {
namespace {

// Any script that yields a plain value: its result arrives in WebKit's current shared context.
constexpr const char* kContextProbe = "0";

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

struct PendingAnswer {
  std::shared_ptr<PageReply> reply;
  core::CommandResult result;
};

}  // namespace

PageReply::PageReply(WebKitScriptMessageReply* reply)
    : reply_(webkit_script_message_reply_ref(reply)) {}

PageReply::~PageReply() {
  // Releasing the last reference of an unanswered reply makes WebKit answer it, which it must
  // do on the main thread.
  if (on_main_thread()) {
    webkit_script_message_reply_unref(reply_);
    return;
  }
  post_to_main_thread([reply = reply_] { webkit_script_message_reply_unref(reply); });
}

void PageReply::answer_now(JSCValue* message_value, const core::CommandResult& result) {
  answer_in(jsc_value_get_context(message_value), result);
}

void PageReply::answer_in(JSCContext* context, const core::CommandResult& result) {
  if (!result) {
    webkit_script_message_reply_return_error_message(reply_, result.error().c_str());
    return;
  }
  const std::string json = to_script_json(*result);
  JSCValue* value = jsc_value_new_from_json(context, json.c_str());
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
}

void PageReply::answer_later(std::shared_ptr<PageReply> reply, WebKitWebView* view,
                             core::CommandResult result) {
  if (view == nullptr) return;  // the window is gone; WebKit answers the released reply itself
  auto* pending = new PendingAnswer{std::move(reply), std::move(result)};
  webkit_web_view_evaluate_javascript(
      view, kContextProbe, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async_result, gpointer data) {
        std::unique_ptr<PendingAnswer> answer(static_cast<PendingAnswer*>(data));
        GError* error = nullptr;
        JSCValue* probe = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                     async_result, &error);
        if (probe == nullptr) {
          // The page that asked is gone (reloaded or closed): nobody waits for this answer.
          g_clear_error(&error);
          return;
        }
        answer->reply->answer_in(jsc_value_get_context(probe), answer->result);
        g_object_unref(probe);
      },
      pending);
}

}  // namespace sonorix::host
