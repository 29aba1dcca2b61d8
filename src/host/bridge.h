#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "core/dispatcher.h"
#include "host/host_operations.h"
#include "host/page_events.h"

namespace sonorix::platform {
class NativeWindow;
}

namespace sonorix::host {

// The page's requests to the core, on the application's own scheme under kBridgePath:
//  - "POST <kBridgePath>/call/<command>" runs a command or host operation. The body is the
//    command's JSON arguments, or a raw byte body when sent as "application/octet-stream" (which
//    the core's commands never accept in place of their arguments). The answer is the result as
//    JSON (status 200), or the error text as plain text (status 500).
//  - "GET <kBridgePath>/events" opens the page's event stream (see PageEvents).
// Only requests from the application's own page in its own view are served. Plain requests and
// stream bodies carry everything, so the core never makes a script value (which would cost it a
// JavaScript heap of its own).
class Bridge {
 public:
  static constexpr std::string_view kBridgePath = "/__bridge";

  Bridge(core::Dispatcher& dispatcher, HostOperations& operations, PageEvents& events,
         platform::NativeWindow* window, WebKitWebView* view);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  void handle(WebKitURISchemeRequest* request);  // main thread

 private:
  bool from_own_page(WebKitURISchemeRequest* request) const;
  void call(std::string_view command, WebKitURISchemeRequest* request);

  core::Dispatcher& dispatcher_;
  HostOperations& operations_;
  PageEvents& events_;
  platform::NativeWindow* window_;
  WebKitWebView* view_;  // cleared when the view is destroyed
};

}  // namespace sonorix::host
