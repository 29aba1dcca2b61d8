#pragma once

#include <memory>

#include "platform/hotkeys.h"

namespace sonorix::platform {

// Hotkeys bound in the desktop's own keyboard settings, which run `sonorix --press`,
// `--release`, `--toggle` or `--cancel`; those reach the app over its single-instance channel,
// not through this object. The app holds no key itself, so every binding is accepted: it is the
// combination the user is asked to bind.
std::unique_ptr<GlobalHotkeys> make_desktop_bound_hotkeys();

}  // namespace sonorix::platform
