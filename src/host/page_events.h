#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <mutex>
#include <string>

#include "core/event_sink.h"

namespace sonorix::host {

// Delivers events to the page's listeners. Emitting is allowed from any thread; events reach the
// page on the main thread in the order of emission. An event that arrives while the page is not
// listening (for example while it reloads) is lost.
//
// Level readings ("audio-level", "mic-test-level") come with every captured buffer, about 20 times
// a second. Running a script for each would wake the core and the web process as often (each run
// costs both processes about as much as a drawing of the page), so readings are run together: the
// first reading after a quiet spell at once, later ones gathered for at most kLevelBatch, one
// frame of the overlay's meter, which is drawn as each batch arrives. Any other event is run at
// once, together with whatever was gathered before it. Every event still reaches the listeners one
// by one, in order.
//
// Every batch runs the same function body with the events as its argument, so the page compiles
// it once. With a script text of its own per event, each was compiled anew and the web process
// grew by about 10 MiB a minute while the level meter ran, until a collection caught up.
class PageEvents final : public core::EventSink {
 public:
  static constexpr std::chrono::milliseconds kLevelBatch{125};

  void attach(WebKitWebView* view);  // main thread
  void emit(std::string_view name, const Json& payload) override;

 private:
  void schedule_level_flush();  // with mutex_ held
  void flush();                 // main thread

  WebKitWebView* view_ = nullptr;  // owned by the window; cleared when the view is destroyed

  std::mutex mutex_;     // guards the three members below
  std::string pending_;  // events not yet run, as comma-separated [name, payload] pairs
  bool level_flush_scheduled_ = false;
  std::chrono::steady_clock::time_point last_level_flush_{};
};

// JSON text safe to embed in a script: ASCII only, invalid UTF-8 replaced.
std::string to_script_json(const Json& value);

}  // namespace sonorix::host
