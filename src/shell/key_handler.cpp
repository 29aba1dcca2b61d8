#include "shell/key_handler.h"

#include "core/event_names.h"
#include "shell/emit_quietly.h"
#include "shell/key_bindings.h"

namespace sonorix::shell {

void handle_key(const platform::KeyBinding& binding, platform::KeyState state,
                core::EventSink& events) {
  if (state != platform::KeyState::Pressed) return;
  if (binding == kDictationHotkey) {
    emit_quietly(events, core::events::kHotkeyPressed);
  } else if (binding == kCancelKey) {
    emit_quietly(events, core::events::kEscapePressed);
  }
}

}  // namespace sonorix::shell
