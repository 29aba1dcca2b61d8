/*
 * Accepts each binding without recording or grabbing anything, so registering cannot fail and
 * unregistering has nothing to undo.
 */
#include "platform/desktop_bound_hotkeys.h"

namespace sonorix::platform {
namespace {

class DesktopBoundHotkeys final : public GlobalHotkeys {
 public:
  std::expected<void, std::string> register_binding(const KeyBinding&) override { return {}; }
  void unregister_binding(const KeyBinding&) override {}
};

}  // namespace

std::unique_ptr<GlobalHotkeys> make_desktop_bound_hotkeys() {
  return std::make_unique<DesktopBoundHotkeys>();
}

}  // namespace sonorix::platform
