#pragma once

#include "platform/hotkeys.h"

namespace sonorix::shell {

// Starts and stops dictation until the page chooses another combination.
inline constexpr platform::KeyBinding kDefaultDictationHotkey{platform::kControl,
                                                              platform::Key::Space};
// Cancels a recording; held only while one runs, so Escape works in other programs otherwise.
inline constexpr platform::KeyBinding kCancelKey{platform::kNoModifier, platform::Key::Escape};

}  // namespace sonorix::shell
