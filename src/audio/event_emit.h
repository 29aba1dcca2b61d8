#pragma once

#include "core/event_sink.h"

namespace sonorix::audio {

// Sends an event from a capture thread; a failure to send is ignored.
inline void emit_quietly(core::EventSink* events, const char* name, const Json& payload) noexcept {
  if (events == nullptr) return;
  try {
    events->emit(name, payload);
  } catch (...) {
  }
}

}  // namespace sonorix::audio
