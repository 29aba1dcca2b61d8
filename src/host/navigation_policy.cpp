/*
 * Answers WebKit's policy question for navigations and new windows. A suitable click goes to the
 * external opener, a same-window navigation within the application's origin proceeds, and the rest
 * is ignored. Responses are left to WebKit.
 */
#include "host/navigation_policy.h"

#include <string_view>

#include "core/app_config.h"
#include "host/facilities/url_policy.h"

namespace sonorix::host {
namespace {

bool is_app_url(std::string_view uri) {
  // The slash ends the host part; without it, a longer host that merely begins with the origin's
  // text would match.
  return uri.starts_with(std::string(core::kAppOrigin) + "/");
}

bool opens_in_browser(WebKitNavigationAction* action, bool new_window) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
    return false;
  // Button 1 is the primary one. An activation without a mouse button reports 0 and so does not
  // reach the browser.
  if (webkit_navigation_action_get_mouse_button(action) != 1) return false;
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  if (modifiers & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_MOD4_MASK)) return false;
  return new_window || (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
}

gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // default handling
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string url = uri ? uri : "";
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;

  // This comes before the origin test because a Control-click on a web link must open outside,
  // while a plain click on the same link falls through and is refused.
  if (opens_in_browser(action, new_window) && is_openable_url(url)) {
    (*static_cast<ExternalOpener*>(data))(url);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (!new_window && is_app_url(url)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // A missing URI, held as an empty string, ends here too, as does a new window for one of the
  // application's own pages.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void install_navigation_policy(WebKitWebView* view, ExternalOpener opener) {
  // The signal connection owns this copy: the notifier below deletes it when the handler is
  // disconnected, at the latest with the view.
  auto* data = new ExternalOpener(std::move(opener));
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(decide), data,
      [](gpointer data, GClosure*) { delete static_cast<ExternalOpener*>(data); }, GConnectFlags{});
}

}  // namespace sonorix::host
