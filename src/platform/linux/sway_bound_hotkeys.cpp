#include "platform/linux/sway_bound_hotkeys.h"

#include <string>

#include "platform/control_command.h"
#include "platform/linux/sway_ipc.h"

namespace sonorix::platform::sway {
namespace {

constexpr KeyBinding kEscape{kNoModifier, Key::Escape};

class SwayBoundHotkeys final : public GlobalHotkeys {
 public:
  ~SwayBoundHotkeys() override {
    if (escape_bound_) unregister_binding(kEscape);
  }

  std::expected<void, std::string> register_binding(const KeyBinding& binding) override {
    if (binding != kEscape || escape_bound_) return {};
    auto bound = run_command("bindsym --no-repeat Escape exec " + control_command_line("--cancel"));
    if (!bound) return bound;
    escape_bound_ = true;
    return {};
  }

  void unregister_binding(const KeyBinding& binding) override {
    if (binding != kEscape || !escape_bound_) return;
    (void)run_command("unbindsym Escape");
    escape_bound_ = false;
  }

 private:
  bool escape_bound_ = false;
};

}  // namespace

std::unique_ptr<GlobalHotkeys> make_sway_bound_hotkeys() {
  return std::make_unique<SwayBoundHotkeys>();
}

}  // namespace sonorix::platform::sway
