#pragma once

#include <optional>
#include <string>

#include "platform/hotkeys.h"

namespace sonorix::shell {

// Why a binding cannot be the dictation hotkey, or nothing when it can: Escape is the cancel key,
// and a typing or editing key without Ctrl, Alt or Super would be taken from every program.
std::optional<std::string> refusal_for_dictation_hotkey(const platform::KeyBinding& binding);

}  // namespace sonorix::shell
