/*
 * Routes global key events to the page: the dictation hotkey sends both edges, the cancel key its
 * press only.
 */
#include "shell/key_handler.h"

#include "core/event_names.h"
#include "shell/emit_quietly.h"
#include "shell/key_bindings.h"

namespace sonorix::shell {

void handle_key(const platform::KeyBinding& binding, platform::KeyState state,
                const std::optional<platform::KeyBinding>& dictation, core::EventSink& events) {
  const bool pressed = state == platform::KeyState::Pressed;
  // An empty dictation means no hotkey is held; the cancel key is still compared below.
  if (dictation && binding == *dictation) {
    emit_quietly(events, pressed ? core::events::kHotkeyPressed : core::events::kHotkeyReleased);
  } else if (binding == kCancelKey && pressed) {
    emit_quietly(events, core::events::kEscapePressed);
  }
}

}  // namespace sonorix::shell
