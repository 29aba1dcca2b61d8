// The global keys through the real set-up step on X11, with zenity and xev as the focused
// programs.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "../../unit/shell/recording_sink.h"
#include "desktop_support.h"
#include "platform/linux/gtk_native_window.h"
#include "shell/setup_step.h"

namespace sonorix::shell {
namespace {

using namespace std::chrono_literals;
using namespace testing;

class HotkeysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    native_ = platform::make_gtk_native_window(GTK_WINDOW(window_));
    context_.events = &sink_;
    context_.request_exit = [](int) {};
    context_.icon_png = icon_;
    context_.audio_state = audio::make_app_audio_state();
    auto shell = run_setup_step(context_);
    ASSERT_TRUE(shell.has_value()) << shell.error();
    shell_ = std::move(*shell);
  }

  void TearDown() override {
    shell_.reset();
    native_.reset();
    gtk_widget_destroy(window_);
    pump_for(50ms);
  }

  // What "start_recording" and "stop_recording" do to the audio state.
  void set_recording(bool recording) {
    audio::RecordingObserver observer;
    {
      auto record = context_.audio_state->lock();
      (*record)->is_recording = recording;
      observer = (*record)->recording_observer;
    }
    observer(recording);
  }

  // The events after the keys have been handled and a little time for stray ones.
  std::vector<std::string> events_after(std::size_t expected) {
    pump_until([&] { return sink_.events.size() >= expected; });
    pump_for(300ms);
    return sink_.events;
  }

  std::vector<unsigned char> icon_ = icon_png();
  RecordingSink sink_;
  GtkWidget* window_ = nullptr;
  std::unique_ptr<platform::NativeWindow> native_;
  SetupContext context_;
  std::unique_ptr<Shell> shell_;
};

using Events = std::vector<std::string>;

const std::string kPressed = "hotkey-pressed null";
const std::string kReleased = "hotkey-released null";
const Events kPressAndRelease{kPressed, kReleased};

TEST_F(HotkeysTest, ControlSpaceGivesOneEventPerPressAndPerHold) {
  ZenityEntry zenity("Sonorix hotkey target");
  run_command("xdotool key ctrl+space");
  EXPECT_EQ(events_after(2), kPressAndRelease);

  // Held for two seconds: auto-repeat gives no second press, the release comes at the end.
  sink_.events.clear();
  run_command("xdotool keydown ctrl+space");
  pump_for(2s);
  EXPECT_EQ(sink_.events, Events{kPressed});
  run_command("xdotool keyup ctrl+space");
  EXPECT_EQ(events_after(2), kPressAndRelease);

  // The grab kept the keys away from zenity: its entry is still empty.
  run_command("xdotool key Return");
  EXPECT_EQ(zenity.process().wait_exit(), 0);
  EXPECT_EQ(zenity.process().out(), "\n");
}

// The page may bring the window forward (settings) while the keys are still down: the release
// must still be seen, or every later press would read as the same held key.
TEST_F(HotkeysTest, KeysStillCountWhileOurOwnWindowHasTheFocus) {
  ZenityEntry zenity("Sonorix focus target");
  run_command("xdotool keydown ctrl+space");
  pump_until([&] { return !sink_.events.empty(); });
  native_->activate();
  pump_for(300ms);
  run_command("xdotool keyup ctrl+space");
  pump_for(100ms);
  run_command("xdotool key ctrl+space");
  pump_for(100ms);
  run_command("xdotool key ctrl+space");
  EXPECT_EQ(events_after(6),
            (Events{kPressed, kReleased, kPressed, kReleased, kPressed, kReleased}));
}

TEST_F(HotkeysTest, ControlSpaceWorksWithCapsLockAndNumLockOn) {
  for (const std::string lock : {"Caps_Lock", "Num_Lock"}) {
    sink_.events.clear();
    run_command("xdotool key " + lock + " ctrl+space " + lock);
    EXPECT_EQ(events_after(2), kPressAndRelease) << lock;
  }
  sink_.events.clear();
  run_command("xdotool key Caps_Lock Num_Lock ctrl+space Caps_Lock Num_Lock");
  EXPECT_EQ(events_after(2), kPressAndRelease) << "both locks";
}

TEST_F(HotkeysTest, OtherCombinationsReachTheFocusedProgramUnchanged) {
  {
    ZenityEntry zenity("Sonorix space target");
    run_command("xdotool key a space b Return");
    EXPECT_EQ(zenity.process().wait_exit(), 0);
    EXPECT_EQ(zenity.process().out(), "a b\n");
  }
  Child xev({"stdbuf", "-oL", "xev", "-event", "keyboard", "-name", "sonorix-xev"});
  const auto found = run_command("xdotool search --sync --name '^sonorix-xev$'");
  ASSERT_TRUE(focus_window(std::stoul(found.out)));
  run_command("xdotool key ctrl+shift+space");
  EXPECT_TRUE(pump_until([&] {
    return xev.out().find("state 0x5, keycode 65 (keysym 0x20, space)") != std::string::npos;
  })) << xev.out();
  EXPECT_EQ(events_after(0), Events{});
}

TEST_F(HotkeysTest, EscapeIsTakenOnlyWhileARecordingRuns) {
  ZenityEntry zenity("Sonorix escape target");
  set_recording(true);
  run_command("xdotool key Escape");
  EXPECT_EQ(events_after(1), Events{"escape-pressed null"});
  EXPECT_EQ(zenity.process().wait_exit(300ms), std::nullopt) << "zenity saw the Escape";

  set_recording(false);
  run_command("xdotool key Escape");
  EXPECT_EQ(zenity.process().wait_exit(), 1) << "zenity was not cancelled by Escape";
  EXPECT_EQ(events_after(1), Events{"escape-pressed null"});
}

// A program that already holds Control+Space (here a second shell) no longer stops start-up:
// that copy runs without a dictation hotkey and keeps the reason; the first keeps its hotkey.
TEST_F(HotkeysTest, ControlSpaceHeldElsewhereLeavesTheSecondShellWithoutADictationHotkey) {
  Child second({SHELL_TEST_APP});
  EXPECT_EQ(second.read_line(), "ready");
  EXPECT_NE(second.err().find("Starting without a dictation hotkey: Failed to register hotkey "
                              "Ctrl+Space: it is already held by another program"),
            std::string::npos)
      << second.err();

  run_command("xdotool key ctrl+space");
  EXPECT_EQ(events_after(2), kPressAndRelease);
  EXPECT_EQ(second.read_line(200ms), std::nullopt);
}

TEST_F(HotkeysTest, AChangedHotkeyTakesOverAndACombinationHeldElsewhereIsRefused) {
  ASSERT_TRUE(shell_->set_dictation_hotkey("Ctrl+Alt+D").has_value());
  // Control+Space is free again: it means nothing to us any more.
  run_command("xdotool key ctrl+space");
  EXPECT_EQ(events_after(0), Events{});
  run_command("xdotool key ctrl+alt+d");
  EXPECT_EQ(events_after(2), kPressAndRelease);

  // Another program takes Control+Space; asking for it back fails and Ctrl+Alt+D stays.
  Child other({SHELL_TEST_APP});
  ASSERT_EQ(other.read_line(), "ready");
  auto refused = shell_->set_dictation_hotkey("ctrl+space");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "Failed to register hotkey Ctrl+Space: it is already held by another program");
  sink_.events.clear();
  run_command("xdotool key ctrl+alt+d");
  EXPECT_EQ(events_after(2), kPressAndRelease);
}

}  // namespace
}  // namespace sonorix::shell
