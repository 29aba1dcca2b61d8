#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <mutex>
#include <string>

#include "core/event_sink.h"
#include "host/event_stream.h"

namespace sonorix::host {

// Delivers events to the page's listeners through the page's event stream, one line per batch:
// a JSON array of [name, payload] pairs. Emitting is allowed from any thread; events reach the
// page on the main thread in the order of emission. An event that arrives while the page has no
// stream open (for example while it reloads) is lost.
//
// Level readings ("audio-level", "mic-test-level") come with every captured buffer, about 20 times
// a second. Sending each would wake the core and the web process as often, so readings are sent
// together: the first reading after a quiet spell at once, later ones gathered for at most
// kLevelBatch, one frame of the overlay's meter, which is drawn as each batch arrives. Any other
// event is sent at once, together with whatever was gathered before it. Every event still reaches
// the listeners one by one, in order.
class PageEvents final : public core::EventSink {
 public:
  static constexpr std::chrono::milliseconds kLevelBatch{125};

  // Answers the page's request for its event stream (main thread).
  void open_stream(WebKitURISchemeRequest* request) { stream_.open(request); }
  void close_stream() { stream_.close(); }  // main thread
  void emit(std::string_view name, const Json& payload) override;

 private:
  void schedule_level_flush();  // with mutex_ held
  void flush();                 // main thread

  EventStream stream_;  // main thread only

  std::mutex mutex_;     // guards the three members below
  std::string pending_;  // events not yet sent, as comma-separated [name, payload] pairs
  bool level_flush_scheduled_ = false;
  std::chrono::steady_clock::time_point last_level_flush_{};
};

// JSON text for the page: one line, ASCII only, invalid UTF-8 replaced.
std::string to_page_json(const Json& value);

}  // namespace sonorix::host
