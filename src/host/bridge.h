#pragma once

#include <webkit2/webkit2.h>

#include "core/dispatcher.h"
#include "host/host_operations.h"

namespace sonorix::platform {
class NativeWindow;
}

namespace sonorix::host {

// The page-to-core transport: the page posts {cmd, args}, or {cmd, bytes} for a raw byte body, to
// the "sonorix" message handler and gets one reply per message. Only messages from the
// application's own pages are served.
class Bridge {
 public:
  Bridge(core::Dispatcher& dispatcher, HostOperations& operations, platform::NativeWindow* window)
      : dispatcher_(dispatcher), operations_(operations), window_(window) {}

  // Registers the message handler; the view's content manager must be `manager`.
  void attach(WebKitUserContentManager* manager, WebKitWebView* view);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);
  bool from_own_page() const;

  core::Dispatcher& dispatcher_;
  HostOperations& operations_;
  platform::NativeWindow* window_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace sonorix::host
