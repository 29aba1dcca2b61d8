/*
 * Ties the answer to a page request to an object's lifetime. Construction takes a reference,
 * answer() finishes the request, and destruction drops the reference, first failing a request that
 * got no answer.
 */
#include "host/page_reply.h"

#include <libsoup/soup.h>

#include <string>

#include "host/main_thread.h"
#include "host/page_events.h"
#include "host/scheme_handler.h"

namespace sonorix::host {
namespace {

// True while the calling thread owns the default main context, as the thread running the main loop
// does.
bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

void release(WebKitURISchemeRequest* request, bool answered) {
  if (!answered) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "No answer");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
  g_object_unref(request);
}

}  // namespace

PageReply::PageReply(WebKitURISchemeRequest* request)
    : request_(static_cast<WebKitURISchemeRequest*>(g_object_ref(request))) {}

PageReply::~PageReply() {
  if (on_main_thread()) {
    release(request_, answered_);
    return;
  }
  // The object is gone when this work runs, so the lambda copies the pointer and the flag instead
  // of capturing this.
  post_to_main_thread([request = request_, answered = answered_] { release(request, answered); });
}

void PageReply::answer(const core::CommandResult& result) {
  // A request can be finished once, so a second answer is ignored.
  if (answered_) return;
  answered_ = true;
  if (result) {
    finish_with_body(request_, SOUP_STATUS_OK, "application/json", to_page_json(*result));
  } else {
    finish_with_body(request_, SOUP_STATUS_INTERNAL_SERVER_ERROR, "text/plain; charset=utf-8",
                     result.error());
  }
}

}  // namespace sonorix::host
