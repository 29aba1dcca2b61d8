#pragma once

#include <optional>

#include "core/event_sink.h"
#include "platform/hotkeys.h"

namespace sonorix::shell {

// Turns a press of the dictation hotkey into "hotkey-pressed" and its release into
// "hotkey-released", and a press of the cancel key into "escape-pressed". Other bindings, and
// every key while no dictation hotkey is held, send nothing for the dictation.
void handle_key(const platform::KeyBinding& binding, platform::KeyState state,
                const std::optional<platform::KeyBinding>& dictation, core::EventSink& events);

}  // namespace sonorix::shell
