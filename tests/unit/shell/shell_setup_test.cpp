/*
 * Builds the shell on a fake desktop and checks how it takes and releases global keys and the tray
 * icon, and what reaches the event sink, the exit callback and the hotkey commands. The fixture
 * hands build_shell a context and the desktop's factories, whose fakes write their calls into one
 * shared log. Tests then drive the shell from outside, through the stored key handler, the tray
 * callbacks and the recording observer. The desktop is declared before the shell in each test,
 * because the fakes still write to its log from their destructors.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/key_binding_text.h"
#include "recording_sink.h"
#include "shell/hotkey_commands.h"
#include "shell/shell.h"

namespace sonorix::shell {
namespace {

using platform::KeyBinding;
using platform::KeyState;
using ::testing::ElementsAre;
using testing::RecordingSink;

std::string name_of(const KeyBinding& binding) { return platform::accelerator_text(binding); }

// Logs every facility call; a step named in `fail_at` fails with "<step> refused".
struct FakeDesktop {
  std::vector<std::string> log;
  // Has to equal the logged text of the step, except for the tray: its step is "tray", while its
  // log entry also carries the item count.
  std::string fail_at;
  // Stored only when the hotkey facility is created without a refusal. Calling it plays the part
  // of the system reporting a key.
  platform::KeyHandler key_handler;
  platform::TrayIconSpec tray;

  class Hotkeys : public platform::GlobalHotkeys {
   public:
    explicit Hotkeys(FakeDesktop& desktop) : desktop_(desktop) {}
    // Logging from the destructor shows when the facility is let go, also when a later set-up step
    // fails.
    ~Hotkeys() override { desktop_.log.push_back("hotkeys released"); }
    std::expected<void, std::string> register_binding(const KeyBinding& binding) override {
      const std::string step = "register " + name_of(binding);
      // Logged before the refusal is decided, so a refused registration still appears in the log
      // as an attempt.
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

  // Both factories capture this, so the desktop must stay at its address and outlive the shell
  // built from them.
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
          // The item count is read here because the spec is moved away below.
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
    context.request_exit = [this](int code) { exit_code = code; };
    context.icon_png = icon;
    context.audio_state = audio::make_app_audio_state();
  }

  // Plays the recorder: changes the flag in the audio state, then tells the observer, if there is
  // one.
  void set_recording(bool recording) {
    audio::RecordingObserver observer;
    {
      auto record = context.audio_state->lock();
      (*record)->is_recording = recording;
      // The observer is copied under the lock but called after the inner scope has released it, so
      // an observer that locks the same state does not meet a lock this thread still holds.
      observer = (*record)->recording_observer;
    }
    if (observer) observer(recording);
  }

  const std::vector<unsigned char> icon{0x89, 'P', 'N', 'G'};
  RecordingSink sink;
  // Empty until an exit is requested, which keeps "no request" apart from a request with code 0.
  std::optional<int> exit_code;
  SetupContext context;
  FakeDesktop desktop;
};

TEST_F(ShellSetupTest, SetsUpInOrderWithEscapeReleasedUntilARecordingRuns) {
  auto shell = build_shell(context, desktop.platform());
  ASSERT_TRUE(shell.has_value()) << shell.error();
  // Escape is registered and then released before the tray is made: with no recording running it
  // must not stay held, yet a refusal already shows during set-up.
  EXPECT_THAT(desktop.log, ElementsAre("hotkey facility", "register Ctrl+Space", "register Escape",
                                       "unregister Escape", "tray with 4 items"));
  EXPECT_FALSE((*shell)->holds_cancel_key());
  // Compares addresses, not bytes: the spec refers to the context's icon data without a copy, so
  // that data must stay alive while the spec is in use.
  EXPECT_EQ(desktop.tray.icon_png.data(), icon.data());
  EXPECT_FALSE(desktop.tray.left_click_opens_menu);
}

TEST_F(ShellSetupTest, EachFailureStopsTheStepWithItsTextAndReleasesWhatWasMade) {
  // Each row gives the refused step and the whole log expected. A refused facility leaves nothing
  // to release, while later refusals end with the facility's destructor. Ctrl+Space has no row
  // because its refusal does not fail the set-up.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"hotkey facility", {"hotkey facility"}},
      {"register Escape",
       {"hotkey facility", "register Ctrl+Space", "register Escape", "hotkeys released"}},
      {"tray",
       {"hotkey facility", "register Ctrl+Space", "register Escape", "unregister Escape",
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
  // A second stop in a row must not release Escape again; the three changes give one register and
  // one unregister.
  set_recording(false);
  EXPECT_FALSE((*shell)->holds_cancel_key());
  EXPECT_THAT(desktop.log, ElementsAre("register Escape", "unregister Escape"));
}

TEST_F(ShellSetupTest, EscapeStaysHeldWhileTakesAreProcessedAfterTheRecording) {
  auto shell = build_shell(context, desktop.platform());
  ASSERT_TRUE(shell.has_value());
  // Escape is held while a recording or processing is on. The steps below give
  // recording/processing as on/off, on/on, off/on, on/on, on/off and off/off, so the first five
  // keep one registration and the sixth releases it. The Retry then adds the second pair.
  desktop.log.clear();
  set_recording(true);
  (*shell)->processing_changed(true);  // the first take is processed ...
  set_recording(false);                // ... after its recording stopped
  EXPECT_TRUE((*shell)->holds_cancel_key());
  set_recording(true);  // the next recording starts meanwhile
  (*shell)->processing_changed(false);
  EXPECT_TRUE((*shell)->holds_cancel_key());
  set_recording(false);
  EXPECT_FALSE((*shell)->holds_cancel_key());
  (*shell)->processing_changed(true);  // a Retry: processing without a recording
  EXPECT_TRUE((*shell)->holds_cancel_key());
  (*shell)->processing_changed(false);
  EXPECT_THAT(desktop.log, ElementsAre("register Escape", "unregister Escape", "register Escape",
                                       "unregister Escape"));
}

TEST_F(ShellSetupTest, ARecordingRunningAtSetUpKeepsEscapeHeld) {
  // The recording starts before the shell exists, so build_shell has to read the flag from the
  // audio state instead of waiting for an observer call.
  set_recording(true);
  auto shell = build_shell(context, desktop.platform());
  ASSERT_TRUE(shell.has_value());
  EXPECT_TRUE((*shell)->holds_cancel_key());
  EXPECT_THAT(desktop.log, ::testing::Not(::testing::Contains("unregister Escape")));
}

TEST_F(ShellSetupTest, EscapeRefusedAtRecordingStartIsNotHeldAndRetriedNextTime) {
  auto shell = build_shell(context, desktop.platform());
  ASSERT_TRUE(shell.has_value());
  // Set only after build_shell, since the same refusal during set-up would fail the whole step.
  // Once it is cleared, the next recording start has to try the registration again.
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
              ElementsAre("hotkey-pressed null", "hotkey-released null", "escape-pressed null",
                          "toggle-polish null", "open-settings null"));
  // Quitting goes through request_exit and not through the sink.
  desktop.tray.on_menu_item("quit");
  EXPECT_EQ(exit_code, 0);
}

TEST_F(ShellSetupTest, TheShellLeavesTheRecordingObserverWhenDestroyed) {
  {
    auto shell = build_shell(context, desktop.platform());
    ASSERT_TRUE(shell.has_value());
  }
  auto record = context.audio_state->lock();
  // The audio state outlives the shell, so an observer left in it would still be called at the
  // next recording, with the shell gone.
  EXPECT_FALSE((*record)->recording_observer);
}

TEST_F(ShellSetupTest, ABrokenAudioStateFailsTheStep) {
  context.audio_state = audio::make_app_audio_state();
  try {
    auto record = context.audio_state->lock();
    // Unwinding destroys the lock result while an exception is in flight, which marks the state as
    // broken. The next lock then fails, and build_shell has to report that as its own error.
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  auto shell = build_shell(context, desktop.platform());
  ASSERT_FALSE(shell.has_value());
  EXPECT_EQ(shell.error(), "Failed to lock audio state");
}

TEST_F(ShellSetupTest, ControlSpaceHeldElsewhereStartsWithoutADictationHotkey) {
  desktop.fail_at = "register Ctrl+Space";
  auto shell = build_shell(context, desktop.platform());
  ASSERT_TRUE(shell.has_value()) << shell.error();
  // Unlike a refused Escape, a refused Ctrl+Space lets set-up go on: the hotkey is nullopt and the
  // refusal text is kept as the problem.
  EXPECT_EQ((*shell)->dictation_hotkey(), std::nullopt);
  EXPECT_EQ((*shell)->dictation_hotkey_problem(), "register Ctrl+Space refused");
  EXPECT_THAT(desktop.log, ::testing::Contains("tray with 4 items"));
  // With no hotkey in force, even the default combination matches nothing and sends no event.
  desktop.key_handler({platform::kControl, platform::Key::Space}, KeyState::Pressed);
  EXPECT_THAT(sink.events, ::testing::IsEmpty());

  // A combination chosen later is held, nothing is released, and the problem is over.
  desktop.log.clear();
  auto held = (*shell)->set_dictation_hotkey("ctrl+alt+d");
  ASSERT_TRUE(held.has_value()) << held.error();
  EXPECT_THAT(desktop.log, ElementsAre("register Ctrl+Alt+D"));
  EXPECT_EQ((*shell)->dictation_hotkey_problem(), "");
}

TEST_F(ShellSetupTest, ANewHotkeyIsHeldBeforeTheOldOneIsReleased) {
  auto shell = build_shell(context, desktop.platform());
  ASSERT_TRUE(shell.has_value());
  desktop.log.clear();
  // Case and the spaces around the parts do not matter, and "Control" counts as Ctrl, so this
  // reads as Ctrl+Alt+D.
  auto held = (*shell)->set_dictation_hotkey(" Control + Alt + d ");
  ASSERT_TRUE(held.has_value()) << held.error();
  EXPECT_EQ(platform::accelerator_text(*held), "Ctrl+Alt+D");
  // With the new key registered first, a refusal leaves the old one working; the other order could
  // leave the user with none.
  EXPECT_THAT(desktop.log, ElementsAre("register Ctrl+Alt+D", "unregister Ctrl+Space"));

  // The old combination is no longer recognised, so these three calls yield two events.
  desktop.key_handler({platform::kControl, platform::Key::Space}, KeyState::Pressed);
  desktop.key_handler(*held, KeyState::Pressed);
  desktop.key_handler(*held, KeyState::Released);
  EXPECT_THAT(sink.events, ElementsAre("hotkey-pressed null", "hotkey-released null"));

  // The combination in force again: nothing to do.
  desktop.log.clear();
  EXPECT_TRUE((*shell)->set_dictation_hotkey("ctrl+ALT+D").has_value());
  EXPECT_THAT(desktop.log, ::testing::IsEmpty());
}

TEST_F(ShellSetupTest, ARefusedHotkeyChangesNothing) {
  auto shell = build_shell(context, desktop.platform());
  ASSERT_TRUE(shell.has_value());
  // Only the last row fails through the desktop's refusal; the others get an error about the text
  // itself. Shift alone is not enough of a modifier, because Shift+A still types a letter.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "The hotkey is empty"},
      {"Ctrl+Banana", "Unknown key \"Banana\" in \"Ctrl+Banana\""},
      {"Ctrl+Alt", "\"Ctrl+Alt\" has no key besides the modifiers"},
      {"Escape", "Escape cancels a recording and cannot be the hotkey"},
      {"shift+a", "Shift+A would stop that key from typing: add Ctrl, Alt or Super"},
      {"Space", "Space would stop that key from typing: add Ctrl, Alt or Super"},
      {"Ctrl+Alt+D", "register Ctrl+Alt+D refused"},  // another program holds it
  };
  desktop.fail_at = "register Ctrl+Alt+D";
  for (const auto& [text, error] : cases) {
    desktop.log.clear();
    auto held = (*shell)->set_dictation_hotkey(text);
    ASSERT_FALSE(held.has_value()) << text;
    EXPECT_EQ(held.error(), error) << text;
    EXPECT_THAT(desktop.log, ::testing::Not(::testing::Contains("unregister Ctrl+Space"))) << text;
    EXPECT_EQ((*shell)->dictation_hotkey(), (KeyBinding{platform::kControl, platform::Key::Space}));
  }
}

TEST_F(ShellSetupTest, TheHotkeyCommandsReachTheShellThroughItsSlot) {
  core::CommandCatalog catalog;
  bind_hotkey_commands(catalog);
  core::ManagedState state;
  core::CommandContext ctx;
  ctx.state = &state;
  const auto call = [&](std::string_view name, core::CommandArgs args = {}) {
    return catalog.find(name)->handler(args, ctx);
  };
  // Without a slot in the managed state, and below with a slot that has no shell in it yet, the
  // commands give the same error.
  EXPECT_EQ(call("get_hotkey").error(), "The global keys are not set up yet");

  // The slot has to be in the context before build_shell runs, since that is how the commands find
  // the shell.
  context.slot = make_shell_slot();
  state.manage(context.slot);
  EXPECT_EQ(call("get_hotkey").error(), "The global keys are not set up yet");
  desktop.fail_at = "register Ctrl+Space";
  {
    auto shell = build_shell(context, desktop.platform());
    ASSERT_TRUE(shell.has_value());
    // Exactly one of the two fields is filled in these replies: the error while no hotkey is held,
    // the hotkey after set_hotkey succeeds.
    EXPECT_EQ(*call("get_hotkey"),
              (Json{{"hotkey", nullptr}, {"error", "register Ctrl+Space refused"}}));
    core::CommandArgs args;
    args.set("hotkey", std::string("super+f9"));
    EXPECT_EQ(*call("set_hotkey", args), Json("Super+F9"));
    EXPECT_EQ(*call("get_hotkey"), (Json{{"hotkey", "Super+F9"}, {"error", nullptr}}));
    args.set("hotkey", std::string("Escape"));
    EXPECT_EQ(call("set_hotkey", args).error(),
              "Escape cancels a recording and cannot be the hotkey");
  }
  // The slot lives on in the context and the managed state, so the shell has to clear its pointer
  // when destroyed or it would dangle.
  EXPECT_EQ(context.slot->shell, nullptr);
}

}  // namespace
}  // namespace sonorix::shell
