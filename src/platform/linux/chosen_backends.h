#pragma once

#include "platform/desktop.h"

namespace sonorix::platform {

// The backends that start-up chose (see use_desktop_backends); the X11 ones until it has.
const DesktopBackends& chosen_backends();

}  // namespace sonorix::platform
