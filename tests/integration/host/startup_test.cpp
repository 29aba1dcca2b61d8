// Start-up of the real host on the headless desktop: the window as defined, and the failure
// paths that must end the process with the fatal line and a non-zero status.
#include <gtest/gtest.h>

#include "core/app_config.h"
#include "host/application.h"
#include "host/embedded_assets.h"
#include "host/main_window.h"
#include "host/window_size.h"

namespace sonorix::host {

namespace {
const unsigned char kPage[] = "<!doctype html><title>Sonorix</title>";
}
// The page's sizes leave out the terminating NUL that `sizeof` counts, and the entry of nulls
// marks the end of the table.
const EmbeddedAsset kEmbeddedAssets[] = {
    {"/index.html", "text/html", false, kPage, sizeof kPage - 1, sizeof kPage - 1},
    {nullptr, nullptr, false, nullptr, 0, 0},
};

namespace {

// Turns a build error into an exception, which GoogleTest reports as a failure of the running test
// with the error's text.
std::unique_ptr<RunnableApplication> build(ApplicationBuilder& builder) {
  auto app = builder.build();
  if (!app) throw std::runtime_error(app.error());
  return std::move(*app);
}

// The factory's error has to come out in the fatal line, and the set-up step must not run without
// a window.
TEST(Startup, AWindowThatCannotBeCreatedEndsWithTheFatalLine) {
  bool setup_ran = false;
  ApplicationBuilder builder;
  builder.window_factory([](const core::WindowDefinition&,
                            const MainWindowOptions&) -> std::expected<MainWindow, std::string> {
    return std::unexpected(std::string("no window for you"));
  });
  builder.setup([&](Application&) -> std::expected<std::shared_ptr<void>, std::string> {
    setup_ran = true;
    // A null owner still counts as success in this `std::expected`, so the step itself would add
    // no error; `setup_ran` alone tells whether it was called.
    return nullptr;
  });
  auto app = build(builder);
  testing::internal::CaptureStderr();
  const int status = app->run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("Failed to setup app: no window for you\n"), std::string::npos) << err;
  EXPECT_FALSE(setup_ran);
}

// No window factory is given here, so the builder's own way of making the window is used. The step
// notes whether the window exists at the moment it runs, because after `run` that could no longer
// be told.
TEST(Startup, AFailingSetUpStepEndsWithTheFatalLineAfterTheWindowExists) {
  bool window_existed = false;
  ApplicationBuilder builder;
  builder.setup([&](Application& app) -> std::expected<std::shared_ptr<void>, std::string> {
    window_existed = app.main_window() != nullptr;
    return std::unexpected(std::string("hotkey already held"));
  });
  auto app = build(builder);
  testing::internal::CaptureStderr();
  const int status = app->run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(status, 0);
  EXPECT_TRUE(window_existed);
  EXPECT_NE(err.find("Failed to setup app: hotkey already held\n"), std::string::npos) << err;
}

TEST(Startup, ExitRequestedBySetUpOwnerEndsTheLoopWithItsCode) {
  ApplicationBuilder builder;
  builder.setup([](Application& app) -> std::expected<std::shared_ptr<void>, std::string> {
    // The request is made from a timer, so it arrives through the main loop about 50 ms after
    // set-up instead of during it. The unary plus turns the lambda into the plain function pointer
    // GLib takes, and G_SOURCE_REMOVE makes the timer fire once.
    g_timeout_add(
        50,
        +[](gpointer data) {
          static_cast<Application*>(data)->request_exit(0);
          return G_SOURCE_REMOVE;
        },
        &app);
    return nullptr;
  });
  // The temporary application lives until the end of the full expression, so the pointer given to
  // the timer stays valid throughout `run`.
  EXPECT_EQ(build(builder)->run(), 0);
}

TEST(MainWindow, IsCreatedAsDefined) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  WebKitWebContext* context = webkit_web_context_new();
  auto window = create_main_window(core::kMainWindow, {context, {}, false});
  ASSERT_TRUE(window.has_value());
  GtkWindow* gtk_window = window->window;
  EXPECT_STREQ(gtk_window_get_title(gtk_window), "Sonorix");
  EXPECT_FALSE(gtk_window_get_decorated(gtk_window));
  EXPECT_FALSE(is_user_resizable(gtk_window));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(gtk_window)));
  GdkVisual* visual = gtk_widget_get_visual(GTK_WIDGET(gtk_window));
  // A visual with an alpha channel is what lets the desktop show through the window; the web
  // view's background must be fully transparent as well, or it would cover that.
  EXPECT_EQ(visual, gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(gtk_window))));
  GdkRGBA background;
  webkit_web_view_get_background_color(window->view, &background);
  // Zero is exact in floating point, so a plain comparison is enough.
  EXPECT_EQ(background.alpha, 0.0);
  while (gtk_events_pending()) gtk_main_iteration();
  // The pending events are handled first because GTK settles the size of a shown window while it
  // processes them.
  int width = 0, height = 0;
  gtk_window_get_size(gtk_window, &width, &height);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 95);
  // This test made the context itself, so it drops its own reference, after the window with the
  // view is gone.
  gtk_widget_destroy(GTK_WIDGET(gtk_window));
  g_object_unref(context);
}

}  // namespace
}  // namespace sonorix::host
