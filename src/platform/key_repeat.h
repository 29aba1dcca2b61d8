#pragma once

#include <chrono>

namespace sonorix::platform {

// How the desktop repeats a held key: the first repeat comes `delay` after the press, the next
// ones every `interval`.
struct KeyRepeatTiming {
  std::chrono::milliseconds delay{500};
  std::chrono::milliseconds interval{30};
};

// The desktop's key repeat as its settings give it (GNOME's keyboard settings where they are
// installed), or the common defaults above.
KeyRepeatTiming desktop_key_repeat();

}  // namespace sonorix::platform
