#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace sonorix::host {

// The one response body that carries the core's events to the page, one line per batch. The page
// asks for it once when it loads; the body stays open and each write reaches the page as it
// comes. The core writes into one end of a local socket pair and WebKit reads the other end as
// the response body, so nothing here runs a script or makes a script value in the core.
//
// Main thread only. A write that does not fit into the socket waits in a backlog until WebKit
// has read enough; a page that stops reading altogether loses its stream once the backlog is
// over kMaxBacklog, and it opens a new one.
class EventStream {
 public:
  static constexpr std::size_t kMaxBacklog = 8u << 20;

  EventStream() = default;
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;
  ~EventStream();

  // Answers `request` with a body that stays open, in place of any earlier stream.
  void open(WebKitURISchemeRequest* request);
  void write(std::string_view line);
  bool is_open() const { return fd_ >= 0; }
  void close();

 private:
  static gboolean on_writable(gint fd, GIOCondition condition, gpointer self);
  bool send_backlog();  // false when the page has gone

  int fd_ = -1;
  std::string backlog_;
  guint watch_ = 0;
};

}  // namespace sonorix::host
