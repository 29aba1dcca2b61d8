#include "host/page_reply.h"

#include <libsoup/soup.h>

#include <string>

#include "host/main_thread.h"
#include "host/page_events.h"

namespace sonorix::host {
namespace {

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

void finish(WebKitURISchemeRequest* request, int status, const char* content_type,
            std::string body) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      owned);
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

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
  post_to_main_thread([request = request_, answered = answered_] { release(request, answered); });
}

void PageReply::answer(const core::CommandResult& result) {
  if (answered_) return;
  answered_ = true;
  if (result) {
    finish(request_, SOUP_STATUS_OK, "application/json", to_page_json(*result));
  } else {
    finish(request_, SOUP_STATUS_INTERNAL_SERVER_ERROR, "text/plain; charset=utf-8",
           result.error());
  }
}

}  // namespace sonorix::host
