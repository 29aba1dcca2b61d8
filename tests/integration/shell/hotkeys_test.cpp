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
    context_.main_window = native_.get();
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

TEST_F(HotkeysTest, ControlSpaceGivesOneEventPerPressAndPerHold) {
  ZenityEntry zenity("Sonorix hotkey target");
  run_command("xdotool key ctrl+space");
  EXPECT_EQ(events_after(1), Events{"hotkey-pressed null"});

  run_command("xdotool keydown ctrl+space; sleep 2; xdotool keyup ctrl+space");
  EXPECT_EQ(events_after(2), (Events{"hotkey-pressed null", "hotkey-pressed null"}));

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
  EXPECT_EQ(events_after(3), Events(3, "hotkey-pressed null"));
}

TEST_F(HotkeysTest, ControlSpaceWorksWithCapsLockAndNumLockOn) {
  for (const std::string lock : {"Caps_Lock", "Num_Lock"}) {
    sink_.events.clear();
    run_command("xdotool key " + lock + " ctrl+space " + lock);
    EXPECT_EQ(events_after(1), Events{"hotkey-pressed null"}) << lock;
  }
  sink_.events.clear();
  run_command("xdotool key Caps_Lock Num_Lock ctrl+space Caps_Lock Num_Lock");
  EXPECT_EQ(events_after(1), Events{"hotkey-pressed null"}) << "both locks";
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

TEST_F(HotkeysTest, ASecondCopyFailsToStartAndTheFirstKeepsTheHotkey) {
  Child second({SHELL_TEST_APP});
  EXPECT_NE(second.wait_exit(), 0);
  EXPECT_NE(second.err().find("Failed to setup app: Failed to register hotkey Control+Space: it is "
                              "already held by another program"),
            std::string::npos)
      << second.err();

  run_command("xdotool key ctrl+space");
  EXPECT_EQ(events_after(1), Events{"hotkey-pressed null"});
}

}  // namespace
}  // namespace sonorix::shell
