#pragma once

#include <webkit2/webkit2.h>

#include "core/event_sink.h"

namespace sonorix::host {

// Delivers events to the page's listeners. Emitting is allowed from any thread; the script is
// built once per event and run on the main thread in the order of emission. An event that
// arrives while the page is not listening (for example while it reloads) is lost.
class PageEvents final : public core::EventSink {
 public:
  void attach(WebKitWebView* view);  // main thread
  void emit(std::string_view name, const Json& payload) override;

 private:
  WebKitWebView* view_ = nullptr;  // owned by the window; cleared when the view is destroyed
};

// JSON text safe to embed in a script: ASCII only, invalid UTF-8 replaced.
std::string to_script_json(const Json& value);

}  // namespace sonorix::host
