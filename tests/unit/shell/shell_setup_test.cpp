#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "fake_window.h"
#include "recording_sink.h"
#include "shell/shell.h"

namespace sonorix::shell {
namespace {

using platform::KeyBinding;
using platform::KeyState;
using ::testing::ElementsAre;
using testing::FakeWindow;
using testing::RecordingSink;

std::string name_of(const KeyBinding& binding) {
  return binding.key == platform::Key::Space ? "Control+Space" : "Escape";
}

// Logs every facility call; a step named in `fail_at` fails with "<step> refused".
struct FakeDesktop {
  std::vector<std::string> log;
  std::string fail_at;
  platform::KeyHandler key_handler;
  platform::TrayIconSpec tray;

  class Hotkeys : public platform::GlobalHotkeys {
   public:
    explicit Hotkeys(FakeDesktop& desktop) : desktop_(desktop) {}
    ~Hotkeys() override { desktop_.log.push_back("hotkeys released"); }
    std::expected<void, std::string> register_binding(const KeyBinding& binding) override {
      const std::string step = "register " + name_of(binding);
      desktop_.log.push_back(step);
      if (desktop_.fail_at == step) return std::unexpected(step + " refused");
      return {};
    }
    void unregister_binding(const KeyBinding& binding) override {
      desktop_.log.push_back("unregister " + name_of(binding));
    }

   private:
    FakeDesktop& desktop_;
  };

  class Tray : public platform::TrayIcon {
   public:
    explicit Tray(FakeDesktop& desktop) : desktop_(desktop) {}
    ~Tray() override { desktop_.log.push_back("tray removed"); }

   private:
    FakeDesktop& desktop_;
  };

  ShellPlatform platform() {
    return {
        [this](platform::KeyHandler handler)
            -> std::expected<std::unique_ptr<platform::GlobalHotkeys>, std::string> {
          log.push_back("hotkey facility");
          if (fail_at == "hotkey facility") return std::unexpected("hotkey facility refused");
          key_handler = std::move(handler);
          return std::make_unique<Hotkeys>(*this);
        },
        [this](platform::TrayIconSpec spec)
            -> std::expected<std::unique_ptr<platform::TrayIcon>, std::string> {
          log.push_back("tray with " + std::to_string(spec.menu.size()) + " items");
          if (fail_at == "tray") return std::unexpected("tray refused");
          tray = std::move(spec);
          return std::make_unique<Tray>(*this);
        },
    };
  }
};

class ShellSetupTest : public ::testing::Test {
 protected:
  ShellSetupTest() {
    context.events = &sink;
    context.main_window = &window;
    context.request_exit = [this](int code) { exit_code = code; };
    context.icon_png = icon;
    context.audio_state = audio::make_app_audio_state();
  }

  void set_recording(bool recording) {
    audio::RecordingObserver observer;
    {
      auto record = context.audio_state->lock();
      (*record)->is_recording = recording;
      observer = (*record)->recording_observer;
    }
    if (observer) observer(recording);
  }

  const std::vector<unsigned char> icon{0x89, 'P', 'N', 'G'};
  RecordingSink sink;
  FakeWindow window;
  std::optional<int> exit_code;
  SetupContext context;
  FakeDesktop desktop;
};

TEST_F(ShellSetupTest, SetsUpInOrderWithEscapeReleasedUntilARecordingRuns) {
  auto shell = build_shell(context, desktop.platform());
  ASSERT_TRUE(shell.has_value()) << shell.error();
  EXPECT_THAT(desktop.log,
              ElementsAre("hotkey facility", "register Control+Space", "register Escape",
                          "unregister Escape", "tray with 4 items"));
  EXPECT_FALSE((*shell)->holds_cancel_key());
  EXPECT_EQ(desktop.tray.icon_png.data(), icon.data());
  EXPECT_FALSE(desktop.tray.left_click_opens_menu);
}

TEST_F(ShellSetupTest, EachFailureStopsTheStepWithItsTextAndReleasesWhatWasMade) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"hotkey facility", {"hotkey facility"}},
      {"register Control+Space", {"hotkey facility", "register Control+Space", "hotkeys released"}},
      {"register Escape",
       {"hotkey facility", "register Control+Space", "register Escape", "hotkeys released"}},
      {"tray",
       {"hotkey facility", "register Control+Space", "register Escape", "unregister Escape",
        "tray with 4 items", "hotkeys released"}},
  };
  for (const auto& [step, expected_log] : cases) {
    FakeDesktop failing;
    failing.fail_at = step;
    auto shell = build_shell(context, failing.platform());
    ASSERT_FALSE(shell.has_value()) << step;
    EXPECT_EQ(shell.error(), step + " refused");
    EXPECT_EQ(failing.log, expected_log) << step;
  }
}

TEST_F(ShellSetupTest, EscapeIsHeldExactlyWhileARecordingRuns) {
  auto shell = build_shell(context, desktop.platform());
  ASSERT_TRUE(shell.has_value());
  desktop.log.clear();
  set_recording(true);
  EXPECT_TRUE((*shell)->holds_cancel_key());
  set_recording(false);
  set_recording(false);
  EXPECT_FALSE((*shell)->holds_cancel_key());
  EXPECT_THAT(desktop.log, ElementsAre("register Escape", "unregister Escape"));
}

TEST_F(ShellSetupTest, ARecordingRunningAtSetUpKeepsEscapeHeld) {
  set_recording(true);
  auto shell = build_shell(context, desktop.platform());
  ASSERT_TRUE(shell.has_value());
  EXPECT_TRUE((*shell)->holds_cancel_key());
  EXPECT_THAT(desktop.log, ::testing::Not(::testing::Contains("unregister Escape")));
}

TEST_F(ShellSetupTest, EscapeRefusedAtRecordingStartIsNotHeldAndRetriedNextTime) {
  auto shell = build_shell(context, desktop.platform());
  ASSERT_TRUE(shell.has_value());
  desktop.fail_at = "register Escape";
  set_recording(true);
  EXPECT_FALSE((*shell)->holds_cancel_key());
  set_recording(false);
  desktop.fail_at.clear();
  set_recording(true);
  EXPECT_TRUE((*shell)->holds_cancel_key());
}

TEST_F(ShellSetupTest, HandlersReachTheEventsTheWindowAndTheExit) {
  auto shell = build_shell(context, desktop.platform());
  ASSERT_TRUE(shell.has_value());
  desktop.key_handler({platform::kControl, platform::Key::Space}, KeyState::Pressed);
  desktop.key_handler({platform::kControl, platform::Key::Space}, KeyState::Released);
  desktop.key_handler({platform::kNoModifier, platform::Key::Escape}, KeyState::Pressed);
  desktop.tray.on_menu_item("toggle_polish");
  desktop.tray.on_icon_event({platform::TrayIconEvent::Kind::Click, platform::MouseButton::Left,
                              platform::ButtonState::Up});
  EXPECT_THAT(sink.events,
              ElementsAre("hotkey-pressed null", "escape-pressed null", "toggle-polish null"));
  EXPECT_THAT(window.calls, ElementsAre("activate"));
  desktop.tray.on_menu_item("quit");
  EXPECT_EQ(exit_code, 0);
}

TEST_F(ShellSetupTest, TheShellLeavesTheRecordingObserverWhenDestroyed) {
  {
    auto shell = build_shell(context, desktop.platform());
    ASSERT_TRUE(shell.has_value());
  }
  auto record = context.audio_state->lock();
  EXPECT_FALSE((*record)->recording_observer);
}

TEST_F(ShellSetupTest, ABrokenAudioStateFailsTheStep) {
  context.audio_state = audio::make_app_audio_state();
  try {
    auto record = context.audio_state->lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  auto shell = build_shell(context, desktop.platform());
  ASSERT_FALSE(shell.has_value());
  EXPECT_EQ(shell.error(), "Failed to lock audio state");
}

}  // namespace
}  // namespace sonorix::shell
