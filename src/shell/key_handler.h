#pragma once

#include "core/event_sink.h"
#include "platform/hotkeys.h"

namespace sonorix::shell {

// Turns a press of the dictation hotkey into "hotkey-pressed" and a press of the cancel key into
// "escape-pressed". Releases and other bindings send nothing.
void handle_key(const platform::KeyBinding& binding, platform::KeyState state,
                core::EventSink& events);

}  // namespace sonorix::shell
