#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "core/command_result.h"

namespace sonorix::host {

// The one answer to one page message.
//
// WebKit reads a reply value through its own shared script context, the context in which the
// page's message arrived. A value made in any other context belongs to another JavaScript VM,
// and reading it under the wrong VM's lock corrupts both heaps (the allocator later aborts with
// "Alloc bit not set"). So a value is always made in WebKit's current shared context:
//  - while the message is being handled, that is the message's own context;
//  - later (task commands, posted replies), WebKit may have dropped that context after a few
//    idle seconds and made a new one, so the page is first asked for a trivial value, which
//    WebKit hands back in its current context, and the reply is made there.
// Replies are touched on the main thread only; a reply released elsewhere is handed to it.
class PageReply {
 public:
  explicit PageReply(WebKitScriptMessageReply* reply);  // takes a reference
  ~PageReply();
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  // Answers while the message that `message_value` came with is being handled.
  void answer_now(JSCValue* message_value, const core::CommandResult& result);

  // Answers after the message's handler has returned (main thread).
  static void answer_later(std::shared_ptr<PageReply> reply, WebKitWebView* view,
                           core::CommandResult result);

 private:
  void answer_in(JSCContext* context, const core::CommandResult& result);

  WebKitScriptMessageReply* reply_;
};

}  // namespace sonorix::host
