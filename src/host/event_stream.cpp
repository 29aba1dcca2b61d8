/*
 * Feeds lines to the page through one long-lived response built on a socket pair: WebKit reads one
 * end, write() sends into the other. What the socket cannot take waits in backlog_, which a
 * main-loop watch empties in order. A send error, a hang-up or a full backlog closes the stream,
 * and writes are then dropped until the next open().
 */
#include "host/event_stream.h"

#include <errno.h>
#include <gio/gunixinputstream.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sonorix::host {

EventStream::~EventStream() { close(); }

void EventStream::open(WebKitURISchemeRequest* request) {
  // Only one stream exists at a time; a new request ends the earlier one.
  close();
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    GError* error = g_error_new(G_IO_ERROR, g_io_error_from_errno(errno),
                                "Cannot open the event stream: %s", g_strerror(errno));
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  fd_ = ends[0];
  GInputStream* body = g_unix_input_stream_new(ends[1], TRUE);
  // Length -1 means unknown, so the response lasts until our end is closed.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, -1);
  webkit_uri_scheme_response_set_content_type(response, "application/x-ndjson");
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

void EventStream::write(std::string_view line) {
  if (!is_open()) return;
  if (backlog_.size() + line.size() > kMaxBacklog) {
    close();
    return;
  }
  backlog_.append(line);
  if (watch_ != 0) return;  // already waiting for room
  if (!send_backlog()) {
    close();
    return;
  }
  if (!backlog_.empty())
    watch_ = g_unix_fd_add(fd_, static_cast<GIOCondition>(G_IO_OUT | G_IO_ERR | G_IO_HUP),
                           on_writable, this);
}

// True when the backlog is empty or the socket is full for now; false only on a real error. A
// partial send removes just the bytes sent.
bool EventStream::send_backlog() {
  while (!backlog_.empty()) {
    const ssize_t sent = ::send(fd_, backlog_.data(), backlog_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    backlog_.erase(0, static_cast<std::size_t>(sent));
  }
  return true;
}

gboolean EventStream::on_writable(gint, GIOCondition condition, gpointer self) {
  auto* stream = static_cast<EventStream*>(self);
  if ((condition & (G_IO_ERR | G_IO_HUP)) != 0 || !stream->send_backlog()) {
    // Cleared first so that close() does not remove the source that the return value is about to
    // remove.
    stream->watch_ = 0;
    stream->close();
    return G_SOURCE_REMOVE;
  }
  if (!stream->backlog_.empty()) return G_SOURCE_CONTINUE;
  stream->watch_ = 0;
  return G_SOURCE_REMOVE;
}

void EventStream::close() {
  if (watch_ != 0) g_source_remove(watch_);
  watch_ = 0;
  backlog_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace sonorix::host
