#include "platform/linux/chosen_backends.h"

namespace sonorix::platform {
namespace {

DesktopBackends& chosen() {
  static DesktopBackends backends;
  return backends;
}

}  // namespace

// Written once on the main thread before any facility exists, read afterwards from any thread.
void use_desktop_backends(const DesktopBackends& backends) { chosen() = backends; }

const DesktopBackends& chosen_backends() { return chosen(); }

}  // namespace sonorix::platform
