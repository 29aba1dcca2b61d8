#pragma once

#include <string_view>

#include "core/event_sink.h"

namespace sonorix::shell {

// Sends a signal event (payload null). Key and tray handlers never fail: a send that throws is
// dropped.
void emit_quietly(core::EventSink& events, std::string_view name);

}  // namespace sonorix::shell
