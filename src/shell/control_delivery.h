#pragma once

#include <functional>

#include "core/event_sink.h"
#include "shell/control_request.h"

namespace sonorix::shell {

// Sends what the hotkey would (a press and a release of the dictation hotkey, or Escape), or
// does what the tray's item does: "open-settings", "open-history", or ends the application
// through `request_exit` as "Quit" does.
void deliver_control_request(ControlRequest request, core::EventSink& events,
                             const std::function<void(int)>& request_exit);

}  // namespace sonorix::shell
