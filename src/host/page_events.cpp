#include "host/page_events.h"

#include "host/main_thread.h"

namespace sonorix::host {

std::string to_script_json(const Json& value) {
  return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

void PageEvents::attach(WebKitWebView* view) {
  view_ = view;
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view_));
}

void PageEvents::emit(std::string_view name, const Json& payload) {
  std::string script = "window.__sonorixDispatchEvent&&window.__sonorixDispatchEvent(" +
                       to_script_json(Json(std::string(name))) + "," + to_script_json(payload) +
                       ");";
  post_to_main_thread([this, script = std::move(script)] {
    if (view_ == nullptr) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

}  // namespace sonorix::host
