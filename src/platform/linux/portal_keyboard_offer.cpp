/*
 * Passes the portal's remote desktop check on to callers outside the portal namespace.
 */
#include "platform/compositor_globals.h"
#include "platform/linux/portal_remote_desktop_keyboard.h"

namespace sonorix::platform {

bool portal_offers_remote_desktop() { return portal::offers_remote_desktop(); }

}  // namespace sonorix::platform
