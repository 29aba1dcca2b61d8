/*
 * Answers whether global shortcuts are available by asking the portal code.
 */
#include "platform/compositor_globals.h"
#include "platform/linux/portal_global_shortcuts.h"

namespace sonorix::platform {

bool portal_offers_global_shortcuts() { return portal::offers_global_shortcuts(); }

}  // namespace sonorix::platform
