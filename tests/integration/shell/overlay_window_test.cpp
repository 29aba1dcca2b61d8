// The overlay commands on a real GTK window under openbox, next to a zenity entry that has the
// keyboard focus.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "core/command_catalog.h"
#include "desktop_support.h"
#include "platform/linux/gtk_native_window.h"
#include "shell/overlay_commands.h"

namespace sonorix::shell {
namespace {

using namespace std::chrono_literals;
using namespace testing;

constexpr const char* kAbove = "_NET_WM_STATE_ABOVE";
constexpr const char* kOverlayTitle = "Sonorix overlay test";

// Each test gets its own window, already on screen, and calls the overlay commands by name through
// the catalog. Results are read back from the X server and not from GTK, because the window
// manager has the last word on visibility, stacking and focus and acts on requests in its own
// time. That is why nearly all checks wait with pump_until.
class OverlayWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  void SetUp() override {
    bind_shell_commands(catalog_);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), kOverlayTitle);
    gtk_window_set_default_size(GTK_WINDOW(window_), 400, 95);
    gtk_widget_show(window_);
    xid_ = xid_of(window_);
    // Mapping is asynchronous; the native window is made only once the server shows the window.
    ASSERT_TRUE(pump_until([&] { return is_viewable(xid_); }));
    native_ = platform::make_gtk_native_window(GTK_WINDOW(window_));
  }

  void TearDown() override {
    // The wrapper goes before the window it was made for. window_ is null when a test has
    // destroyed the window itself, which avoids destroying it twice.
    native_.reset();
    if (window_ != nullptr) gtk_widget_destroy(window_);
    pump_for(50ms);
  }

  void call(const std::string& command, std::optional<bool> topmost = {}) {
    core::CommandArgs args;
    // Without a value the argument is left out altogether, as for the show and hide commands.
    if (topmost) args.set("topmost", *topmost);
    core::CommandContext context;
    context.window = native_.get();
    auto reply = catalog_.find(command)->handler(args, context);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->is_null());
  }

  bool shown_above(bool above) {
    // Both must hold at the same moment, so shown_above(false) means visible and not above; a
    // hidden window does not satisfy it.
    return pump_until([&] { return is_viewable(xid_) && has_net_wm_state(xid_, kAbove) == above; });
  }

  void hide_and_wait() {
    call("hide_overlay");
    ASSERT_TRUE(pump_until([&] { return !is_viewable(xid_); }));
  }

  core::CommandCatalog catalog_;
  GtkWidget* window_ = nullptr;
  unsigned long xid_ = 0;
  std::unique_ptr<platform::NativeWindow> native_;
};

TEST_F(OverlayWindowTest, ShowsAboveTheFocusedProgramWhileTypingContinuesThere) {
  // Hidden first, so that zenity has the focus before the overlay appears and any change of focus
  // comes from showing it.
  hide_and_wait();
  ZenityEntry zenity("Sonorix typing target");

  call("show_overlay_no_focus");
  ASSERT_TRUE(shown_above(true));
  pump_for(300ms);  // give the window manager every chance to move the focus
  EXPECT_EQ(focused_window_name(), zenity.title());

  // The keys go to whichever window has the focus. Zenity prints the text and exits with 0 only if
  // both the typing and the Return reached it.
  run_command("xdotool type --delay 20 'still typing here'; xdotool key Return");
  EXPECT_EQ(zenity.process().wait_exit(), 0);
  EXPECT_EQ(zenity.process().out(), "still typing here\n");
}

TEST_F(OverlayWindowTest, TopmostBandGoesOnAndOffWithoutMovingOrFocusing) {
  ZenityEntry zenity("Sonorix topmost target");
  call("show_overlay_no_focus");
  ASSERT_TRUE(shown_above(true));
  const auto position = screen_position(xid_);

  call("set_overlay_topmost", false);
  EXPECT_TRUE(shown_above(false));
  EXPECT_EQ(screen_position(xid_), position);

  call("set_overlay_topmost", true);
  EXPECT_TRUE(shown_above(true));
  EXPECT_EQ(screen_position(xid_), position);
  pump_for(200ms);
  EXPECT_EQ(focused_window_name(), zenity.title());
}

TEST_F(OverlayWindowTest, HideAndShowKeepThePositionAndTheBand) {
  // A spot away from the usual defaults, so that a window placed afresh would hardly land there by
  // chance. The reference is read back below because the frame can shift the inner corner from
  // 321,234.
  gtk_window_move(GTK_WINDOW(window_), 321, 234);
  call("show_overlay_no_focus");
  ASSERT_TRUE(shown_above(true));
  pump_for(200ms);
  const auto position = screen_position(xid_);

  hide_and_wait();
  call("hide_overlay");  // hiding a hidden window changes nothing
  pump_for(100ms);
  EXPECT_FALSE(is_viewable(xid_));

  call("show_overlay_no_focus");
  ASSERT_TRUE(shown_above(true));
  EXPECT_EQ(screen_position(xid_), position);

  hide_and_wait();
  // Asking for topmost also has to bring a hidden window back, without a show command before it.
  call("set_overlay_topmost", true);
  ASSERT_TRUE(shown_above(true));
  EXPECT_EQ(screen_position(xid_), position);
}

TEST_F(OverlayWindowTest, TopmostFalseOnAHiddenWindowShowsItUnfocusedAndNotAbove) {
  call("show_overlay_no_focus");
  ASSERT_TRUE(shown_above(true));
  hide_and_wait();
  ZenityEntry zenity("Sonorix hidden target");

  call("set_overlay_topmost", false);
  EXPECT_TRUE(shown_above(false));
  pump_for(300ms);
  EXPECT_EQ(focused_window_name(), zenity.title());
}

TEST_F(OverlayWindowTest, ActivateTakesTheFocusAgainEvenFromMinimized) {
  ZenityEntry zenity("Sonorix activate target");
  call("show_overlay_no_focus");
  ASSERT_TRUE(shown_above(true));

  native_->activate();
  EXPECT_TRUE(pump_until([&] { return focused_window_name() == kOverlayTitle; }));

  gtk_window_iconify(GTK_WINDOW(window_));
  ASSERT_TRUE(pump_until([&] { return !is_viewable(xid_); }));
  // Zenity gets the focus explicitly, so the final check cannot pass on focus left over from the
  // first activation.
  ASSERT_TRUE(focus_window(zenity.xid()));
  native_->activate();
  EXPECT_TRUE(pump_until([&] { return is_viewable(xid_); }));
  EXPECT_TRUE(pump_until([&] { return focused_window_name() == kOverlayTitle; }));
}

// The settings take the keyboard from the program in front; back as the overlay, the window
// gives it back and goes to its place at the bottom of the screen, not where the settings stood.
TEST_F(OverlayWindowTest, TheOrdinaryRoleTakesTheKeyboardAndTheOverlayGivesItBackAtItsPlace) {
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);  // as Sonorix's window
  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
  // Centred, with 48 pixels free below the 400 by 95 window. A work area of 1920 by 1080 at 0,0
  // gives x = (1920 - 400) / 2 = 760 and y = 1080 - 95 - 48 = 937.
  const std::pair place{area.x + (area.width - 400) / 2, area.y + area.height - 95 - 48};
  // The window manager takes the frame away in its own time: the overlay starts at its place
  // once it has, as Sonorix's window (never decorated) does.
  pump_for(300ms);
  gtk_window_move(GTK_WINDOW(window_), place.first, place.second);
  ASSERT_TRUE(pump_until([&] { return screen_position(xid_) == place; }))
      << screen_position(xid_).first << "," << screen_position(xid_).second;
  ZenityEntry zenity("Sonorix role target");
  // Only the explicit "False" line counts as refusing input; output without it reads as accepting.
  const auto accepts_input = [&] {
    return run_command("xprop -id " + std::to_string(xid_) + " WM_HINTS")
               .out.find("accepts input or input focus: False") == std::string::npos;
  };
  // No role has been set yet, so the native window must start out refusing the keyboard.
  EXPECT_FALSE(accepts_input());

  gtk_window_resize(GTK_WINDOW(window_), 700, 550);
  native_->set_role(platform::WindowRole::Ordinary);
  EXPECT_TRUE(pump_until([&] { return focused_window_name() == kOverlayTitle; }));
  EXPECT_TRUE(accepts_input());
  // Moves the window off its place. The test never moves it back, so the later position check
  // depends on the change of role alone.
  gtk_window_move(GTK_WINDOW(window_), 10, 20);
  pump_for(200ms);

  // The overlay's size is restored before the role, since place was worked out for 400 by 95.
  gtk_window_resize(GTK_WINDOW(window_), 400, 95);
  native_->set_role(platform::WindowRole::Overlay);
  // Nothing here focuses zenity, so the focus has to come back through the change of role.
  EXPECT_TRUE(pump_until([&] { return focused_window_name() == zenity.title(); }));
  EXPECT_FALSE(accepts_input());
  EXPECT_TRUE(pump_until([&] { return screen_position(xid_) == place; }))
      << screen_position(xid_).first << "," << screen_position(xid_).second;
}

TEST_F(OverlayWindowTest, CommandsOnADestroyedWindowDoNothingAndReplyNull) {
  // native_ outlives its GTK window here. call() still checks that each command replies with null,
  // and activate() only has to return.
  gtk_widget_destroy(window_);
  window_ = nullptr;
  call("show_overlay_no_focus");
  call("set_overlay_topmost", false);
  call("hide_overlay");
  native_->activate();
}

}  // namespace
}  // namespace sonorix::shell
