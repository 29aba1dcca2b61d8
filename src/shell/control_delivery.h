#pragma once

#include "core/event_sink.h"
#include "shell/control_request.h"

namespace sonorix::shell {

// Sends what the hotkey would: a press and a release of the dictation hotkey, or Escape.
void deliver_control_request(ControlRequest request, core::EventSink& events);

}  // namespace sonorix::shell
