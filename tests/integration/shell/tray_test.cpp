// The tray through the real set-up step: as a StatusNotifierItem seen by the test host on the
// session bus, and as an XEmbed icon inside trayer when no host runs.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <regex>

#include "../../unit/shell/recording_sink.h"
#include "core/json.h"
#include "desktop_support.h"
#include "platform/linux/gtk_native_window.h"
#include "shell/setup_step.h"

namespace sonorix::shell {
namespace {

using namespace std::chrono_literals;
using namespace testing;

constexpr const char* kWindowTitle = "Sonorix tray test";
using Events = std::vector<std::string>;

class TrayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), kWindowTitle);
    gtk_window_set_default_size(GTK_WINDOW(window_), 400, 95);
    gtk_widget_show(window_);
    xid_ = xid_of(window_);
    native_ = platform::make_gtk_native_window(GTK_WINDOW(window_));
    context_.events = &sink_;
    context_.request_exit = [this](int code) { exit_code_ = code; };
    context_.icon_png = icon_;
    context_.audio_state = audio::make_app_audio_state();
  }

  void TearDown() override {
    shell_.reset();
    native_.reset();
    gtk_widget_destroy(window_);
    pump_for(50ms);
  }

  void start_host() {
    host_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/python3", SNI_TEST_HOST});
    ASSERT_EQ(host_->read_line(), "watcher-ready");
  }

  void set_up_shell() {
    auto shell = run_setup_step(context_);
    ASSERT_TRUE(shell.has_value()) << shell.error();
    shell_ = std::move(*shell);
  }

  std::string ask(const std::string& command) {
    host_->write_line(command);
    return host_->read_line().value_or("(no answer)");
  }

  std::vector<unsigned char> icon_ = icon_png();
  RecordingSink sink_;
  std::optional<int> exit_code_;
  GtkWidget* window_ = nullptr;
  unsigned long xid_ = 0;
  std::unique_ptr<platform::NativeWindow> native_;
  SetupContext context_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<Child> host_;
};

TEST_F(TrayTest, RegistersWithTheWatcherAndServesItsProperties) {
  start_host();
  set_up_shell();
  const std::string registered = ask("wait-registered");
  EXPECT_TRUE(registered.starts_with("registered org.kde.StatusNotifierItem-" +
                                     std::to_string(getpid()) + "-"))
      << registered;

  const Json props = Json::parse(ask("props"));
  EXPECT_EQ(props["Category"], "ApplicationStatus");
  EXPECT_EQ(props["Id"], "com.sonorix.app");
  EXPECT_EQ(props["Title"], "");
  EXPECT_EQ(props["Status"], "Active");
  EXPECT_EQ(props["ItemIsMenu"], false);
  EXPECT_EQ(props["Menu"], "/MenuBar");
  EXPECT_EQ(props["ToolTip"], Json::parse(R"(["", 0, "", ""])"));

  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader, icon_.data(), icon_.size(), nullptr));
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
  const int width = gdk_pixbuf_get_width(image);
  const int height = gdk_pixbuf_get_height(image);
  const guint8* first = gdk_pixbuf_read_pixels(image);
  const int alpha = gdk_pixbuf_get_has_alpha(image) ? first[3] : 255;
  EXPECT_EQ(props["IconPixmap"],
            Json::array({Json::array({width, height, width * height * 4,
                                      Json::array({alpha, first[0], first[1], first[2]})})}));
  g_object_unref(loader);
}

TEST_F(TrayTest, MenuItemsSendTheirEventsAndQuitAsksForExitZero) {
  start_host();
  set_up_shell();
  ask("wait-registered");
  Json menu = Json::parse(ask("menu"));
  for (auto& item : menu) item.erase("id");
  EXPECT_EQ(menu, Json::parse(R"([
      {"label": "Settings", "enabled": true, "visible": true},
      {"label": "History", "enabled": true, "visible": true},
      {"label": "Toggle Polish ✨", "enabled": true, "visible": true},
      {"label": "Quit", "enabled": true, "visible": true}])"));

  for (const char* label : {"Settings", "History", "Toggle Polish ✨"})
    EXPECT_EQ(ask(std::string("click ") + label), "ok");
  EXPECT_TRUE(pump_until([&] { return sink_.events.size() == 3; }));
  EXPECT_EQ(sink_.events,
            (Events{"open-settings null", "open-history null", "toggle-polish null"}));
  EXPECT_EQ(exit_code_, std::nullopt);

  ask("click Quit");
  EXPECT_TRUE(pump_until([&] { return exit_code_.has_value(); }));
  EXPECT_EQ(exit_code_, 0);
  EXPECT_EQ(sink_.events.size(), 3u);
}

TEST_F(TrayTest, ActivateOpensTheSettingsAsTheMenuDoes) {
  start_host();
  set_up_shell();
  ask("wait-registered");
  EXPECT_EQ(ask("activate"), "ok");
  EXPECT_TRUE(pump_until([&] { return sink_.events == Events{"open-settings null"}; }));
}

TEST_F(TrayTest, AHostThatAsksForTheItemsOwnMenuGetsAWorkingPopup) {
  start_host();
  set_up_shell();
  ask("wait-registered");
  EXPECT_EQ(ask("context-menu"), "ok");
  pump_for(500ms);
  run_command("xdotool key Down Down Return");
  EXPECT_TRUE(pump_until([&] { return sink_.events == Events{"open-history null"}; }))
      << sink_.events.size();
}

TEST_F(TrayTest, RegistersWhenAWatcherAppearsAfterStartUp) {
  set_up_shell();
  pump_for(200ms);
  start_host();
  EXPECT_TRUE(ask("wait-registered").starts_with("registered "));
  EXPECT_EQ(ask("click Settings"), "ok");
  EXPECT_TRUE(pump_until([&] { return sink_.events == Events{"open-settings null"}; }));
}

TEST_F(TrayTest, RegistersAgainWhenTheWatcherComesBack) {
  start_host();
  set_up_shell();
  const std::string first = ask("wait-registered");
  EXPECT_EQ(ask("restart-watcher"), "watcher-ready");
  EXPECT_EQ(ask("wait-registered"), first);
  EXPECT_EQ(ask("click History"), "ok");
  EXPECT_TRUE(pump_until([&] { return sink_.events == Events{"open-history null"}; }));
}

TEST_F(TrayTest, QuitEndsTheProcessAtOnceWithStatusZero) {
  start_host();
  Child app({SHELL_TEST_APP});
  ASSERT_EQ(app.read_line(), "ready") << app.err();
  ASSERT_TRUE(ask("wait-registered").starts_with("registered "));
  host_->write_line("click Quit");
  EXPECT_EQ(app.wait_exit(), 0) << app.err();
}

// The centre of the docked tray icon whose X window class is `name`.
std::optional<std::pair<int, int>> icon_centre(const std::string& name) {
  const std::string tree = run_command("xwininfo -root -tree").out;
  const std::regex line("\\(\"" + name + R"(".*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))");
  for (std::sregex_iterator it(tree.begin(), tree.end(), line), end; it != end; ++it) {
    const int width = std::stoi((*it)[1]);
    const int height = std::stoi((*it)[2]);
    if (width > 1 && height > 1)
      return std::pair{std::stoi((*it)[3]) + width / 2, std::stoi((*it)[4]) + height / 2};
  }
  return std::nullopt;
}

// trayer is an XEmbed system tray: with no StatusNotifierItem host the icon docks there.
TEST_F(TrayTest, WithoutAHostTheXEmbedIconActivatesOnLeftClickAndOpensTheMenuOnRightClick) {
  Child trayer({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                "--height", "32", "--SetDockType", "true", "--transparent", "false"});
  set_up_shell();
  // The panel grows and moves while it docks the icon: wait until the icon stays put.
  std::optional<std::pair<int, int>> last;
  std::optional<std::pair<int, int>> centre;
  ASSERT_TRUE(pump_until([&] {
    const auto now = icon_centre("sonorix-tray");
    const bool settled = now && now == last;
    last = now;
    if (settled) centre = now;
    if (!settled) pump_for(200ms);
    return settled;
  })) << run_command("xwininfo -root -tree").out;
  const std::string at =
      "xdotool mousemove " + std::to_string(centre->first) + " " + std::to_string(centre->second);

  run_command(at + " click 1");
  EXPECT_TRUE(pump_until([&] { return sink_.events == Events{"open-settings null"}; }))
      << "a left click opens the settings";

  run_command(at + " click 3");
  pump_for(500ms);
  run_command("xdotool key Down Down Return");
  EXPECT_TRUE(pump_until([&] {
    return sink_.events == Events{"open-settings null", "open-history null"};
  })) << sink_.events.size();
}

}  // namespace
}  // namespace sonorix::shell
