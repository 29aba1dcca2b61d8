// Hotkeys bound in headless sway through its IPC: the keys' names as sway reads them, and presses
// and releases sent through a virtual keyboard coming back as the binding's events. Runs inside
// the Wayland kind of the test desktop.
#include "platform/linux/sway_bound_hotkeys.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/linux/sway_ipc.h"
#include "platform/linux/sway_key_names.h"
#include "wayland_desktop.h"

namespace sonorix::platform {
namespace {

using testing::output_of;

TEST(SwayKeyNames, WriteBindingsAsBindsymReadsThem) {
  const std::vector<std::pair<KeyBinding, const char*>> cases{
      {{kControl, Key::Space}, "Ctrl+space"},
      {{kNoModifier, Key::Escape}, "Escape"},
      {{kControl | kAlt, letter_key('d')}, "Ctrl+Mod1+d"},
      {{kSuper | kShift, function_key(9)}, "Shift+Mod4+F9"},
      {{kControl, digit_key(7)}, "Ctrl+7"},
      {{kAlt, Key::PageDown}, "Mod1+Next"},
      {{kControl, Key::Enter}, "Ctrl+Return"},
  };
  for (const auto& [binding, keys] : cases) EXPECT_EQ(sway::bindsym_keys(binding), keys) << keys;
}

struct Heard {
  KeyBinding binding;
  KeyState state;
  bool operator==(const Heard&) const = default;
};

// Runs the main loop until `count` events were heard or a second passed.
void listen_for(const std::vector<Heard>& heard, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (heard.size() < count && std::chrono::steady_clock::now() < deadline)
    g_main_context_iteration(nullptr, FALSE);
}

TEST(SwayBoundHotkeys, ReportPressAndReleaseUntilUnbound) {
  std::vector<Heard> heard;
  auto hotkeys = sway::make_sway_bound_hotkeys([&heard](const KeyBinding& binding, KeyState state) {
    heard.push_back({binding, state});
  });
  ASSERT_TRUE(hotkeys) << hotkeys.error();
  const KeyBinding dictate{kControl | kAlt, letter_key('d')};
  const KeyBinding escape{kNoModifier, Key::Escape};
  ASSERT_TRUE((*hotkeys)->register_binding(dictate));
  ASSERT_TRUE((*hotkeys)->register_binding(escape));

  output_of({"wtype", "-M", "ctrl", "-M", "alt", "-P", "d", "-s", "200", "-p", "d", "-m", "alt",
             "-m", "ctrl", "-k", "Escape"});
  listen_for(heard, 3);
  EXPECT_EQ(heard, (std::vector<Heard>{{dictate, KeyState::Pressed},
                                       {dictate, KeyState::Released},
                                       {escape, KeyState::Pressed}}));

  // Unbound, the keys run no binding of sway's any more.
  (*hotkeys)->unregister_binding(dictate);
  heard.clear();
  output_of(
      {"wtype", "-M", "ctrl", "-M", "alt", "-k", "d", "-m", "alt", "-m", "ctrl", "-k", "Escape"});
  listen_for(heard, 2);
  EXPECT_EQ(heard, (std::vector<Heard>{{escape, KeyState::Pressed}}));

  hotkeys->reset();  // unbinds Escape as well
  std::vector<std::string> commands;
  auto any_binding = sway::subscribe_to_bindings(
      [&commands](std::string_view command) { commands.emplace_back(command); });
  ASSERT_TRUE(any_binding) << any_binding.error();
  output_of(
      {"wtype", "-k", "Escape", "-M", "ctrl", "-M", "alt", "-k", "d", "-m", "alt", "-m", "ctrl"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(commands.empty()) << commands.front();
}

}  // namespace
}  // namespace sonorix::platform
