#include "platform/linux/sway_bound_hotkeys.h"

#include <cstdlib>
#include <string>

#include "platform/linux/sway_ipc.h"

namespace sonorix::platform::sway {
namespace {

constexpr KeyBinding kEscape{kNoModifier, Key::Escape};

// The command that hands requests to this copy: `sonorix` sets SONORIX_LAUNCHER to its own path
// when it starts the application.
std::string launcher() {
  const char* path = std::getenv("SONORIX_LAUNCHER");
  return path != nullptr && *path != '\0' ? path : "sonorix";
}

// The path as one word for the shell that sway runs `exec` commands with.
std::string shell_quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class SwayBoundHotkeys final : public GlobalHotkeys {
 public:
  ~SwayBoundHotkeys() override {
    if (escape_bound_) unregister_binding(kEscape);
  }

  std::expected<void, std::string> register_binding(const KeyBinding& binding) override {
    if (binding != kEscape || escape_bound_) return {};
    auto bound =
        run_command("bindsym --no-repeat Escape exec " + shell_quoted(launcher()) + " --cancel");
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
