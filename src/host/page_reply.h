#pragma once

#include <webkit2/webkit2.h>

#include "core/command_result.h"

namespace sonorix::host {

// The one answer to one bridge request: the result as JSON with status 200, or the error text as
// plain text with status 500. Holds the request until it is answered; answering and releasing
// happen on the main thread (a reply released elsewhere is handed to it). A reply dropped
// unanswered fails the request, so the page never waits for nothing.
class PageReply {
 public:
  explicit PageReply(WebKitURISchemeRequest* request);  // takes a reference
  ~PageReply();
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  void answer(const core::CommandResult& result);  // main thread; once

 private:
  WebKitURISchemeRequest* request_;
  bool answered_ = false;
};

}  // namespace sonorix::host
