/*
 * Maps a control request onto the events the keys and the tray send, so the page cannot tell where
 * a request came from. Events go through emit_quietly, which drops a failed send; Quit alone sends
 * no event and calls quit_app.
 */
#include "shell/control_delivery.h"

#include "core/event_names.h"
#include "shell/emit_quietly.h"
#include "shell/quit_app.h"

namespace sonorix::shell {

void deliver_control_request(ControlRequest request, core::EventSink& events,
                             const std::function<void(int)>& request_exit) {
  switch (request) {
    case ControlRequest::Toggle:
      // A tap: starts or stops in either hotkey mode (a short hold is a tap when holding to
      // talk).
      emit_quietly(events, core::events::kHotkeyPressed);
      // The release must follow the press: sent alone, the press would look like a key still held
      // down.
      emit_quietly(events, core::events::kHotkeyReleased);
      break;
    case ControlRequest::Press:
      emit_quietly(events, core::events::kHotkeyPressed);
      break;
    case ControlRequest::Release:
      emit_quietly(events, core::events::kHotkeyReleased);
      break;
    case ControlRequest::Cancel:
      emit_quietly(events, core::events::kEscapePressed);
      break;
    case ControlRequest::Settings:
      emit_quietly(events, core::events::kOpenSettings);
      break;
    case ControlRequest::History:
      emit_quietly(events, core::events::kOpenHistory);
      break;
    case ControlRequest::Quit:
      quit_app(request_exit);
      break;
  }
}

}  // namespace sonorix::shell
