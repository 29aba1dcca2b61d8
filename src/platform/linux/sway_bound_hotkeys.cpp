/*
 * Provides global hotkeys under sway by adding bindings over its IPC and listening for the binding
 * events that come back. Each binding runs a `nop` command with a unique marker, and the marker in
 * an event is looked up in a map to find the key and its state. Press and release are separate
 * sway bindings, so most hotkeys take two map entries.
 */
#include "platform/linux/sway_bound_hotkeys.h"

#include <map>
#include <string>
#include <vector>

#include "platform/linux/sway_ipc.h"
#include "platform/linux/sway_key_names.h"

namespace sonorix::platform::sway {
namespace {

constexpr KeyBinding kEscape{kNoModifier, Key::Escape};

// The `nop` command that marks a binding's press or release, e.g. "nop sonorix press Ctrl+space".
std::string marker(const std::string& keys, KeyState state) {
  return std::string("nop sonorix ") + (state == KeyState::Pressed ? "press " : "release ") + keys;
}

class SwayBoundHotkeys final : public GlobalHotkeys {
 public:
  explicit SwayBoundHotkeys(KeyHandler handler) : handler_(std::move(handler)) {}

  // The subscription captures this, so it is made once the object is at its final heap address.
  std::expected<void, std::string> attach() {
    auto events = subscribe_to_bindings([this](std::string_view command) { on_binding(command); });
    if (!events) return std::unexpected(events.error());
    events_ = std::move(*events);
    return {};
  }

  ~SwayBoundHotkeys() override {
    // Collected first because unregister_binding erases from bound_, which would break the loop
    // over it. Looking at presses is enough: a release is stored only next to its press.
    std::vector<KeyBinding> held;
    for (const auto& [command, bound] : bound_)
      if (bound.state == KeyState::Pressed) held.push_back(bound.binding);
    for (const KeyBinding& binding : held) unregister_binding(binding);
  }

  SwayBoundHotkeys(const SwayBoundHotkeys&) = delete;
  SwayBoundHotkeys& operator=(const SwayBoundHotkeys&) = delete;

  // For "Ctrl+space" this runs "bindsym --no-repeat Ctrl+space nop sonorix press Ctrl+space" and
  // then the --release twin. A binding that is already registered succeeds without a command.
  std::expected<void, std::string> register_binding(const KeyBinding& binding) override {
    const std::string keys = bindsym_keys(binding);
    const std::string press = marker(keys, KeyState::Pressed);
    if (bound_.contains(press)) return {};
    if (auto bound = run_command("bindsym --no-repeat " + keys + " " + press); !bound) return bound;
    bound_[press] = {binding, KeyState::Pressed};
    // Escape only cancels: its release means nothing.
    if (binding == kEscape) return {};
    const std::string release = marker(keys, KeyState::Released);
    if (auto bound = run_command("bindsym --release " + keys + " " + release); !bound) {
      // Takes the press binding back, so a failed registration doesn't leave half a hotkey behind.
      unregister_binding(binding);
      return bound;
    }
    bound_[release] = {binding, KeyState::Released};
    return {};
  }

  void unregister_binding(const KeyBinding& binding) override {
    const std::string keys = bindsym_keys(binding);
    // Only bindings found in the map are removed from sway, so an unknown one does nothing.
    // Failures are ignored, and the map forgets the binding either way.
    if (bound_.erase(marker(keys, KeyState::Pressed)) > 0) (void)run_command("unbindsym " + keys);
    if (bound_.erase(marker(keys, KeyState::Released)) > 0)
      (void)run_command("unbindsym --release " + keys);
  }

 private:
  struct Bound {
    KeyBinding binding;
    KeyState state = KeyState::Pressed;
  };

  void on_binding(std::string_view command) const {
    const auto found = bound_.find(command);
    // Events also come from bindings that aren't ours; their commands are not in the map.
    if (found == bound_.end()) return;
    const Bound hit = found->second;  // the handler may release the binding
    handler_(hit.binding, hit.state);
  }

  KeyHandler handler_;
  std::unique_ptr<BindingEvents> events_;
  // std::less<> allows lookup by string_view without building a string for each event.
  std::map<std::string, Bound, std::less<>> bound_;  // by the `nop` command that marks it
};

}  // namespace

std::expected<std::unique_ptr<GlobalHotkeys>, std::string> make_sway_bound_hotkeys(
    KeyHandler handler) {
  auto hotkeys = std::make_unique<SwayBoundHotkeys>(std::move(handler));
  if (auto attached = hotkeys->attach(); !attached) return std::unexpected(attached.error());
  return hotkeys;
}

}  // namespace sonorix::platform::sway
