/*
 * Looks up the shell's overlay commands in a command catalog, runs them against a fake window and
 * compares the window calls, in order, with a table. Each row runs twice, once with a window and
 * once with a null one, and the reply has to be null both times.
 */
#include "shell/overlay_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_window.h"

namespace sonorix::shell {
namespace {

using testing::FakeWindow;

struct OverlayCase {
  std::string command;
  std::optional<bool> topmost;
  std::vector<std::string> calls;
};

class OverlayCommandTest : public ::testing::TestWithParam<OverlayCase> {
 protected:
  core::CommandResult run(platform::NativeWindow* window) {
    core::CommandCatalog catalog;
    bind_shell_commands(catalog);
    const core::CommandSpec* spec = catalog.find(GetParam().command);
    EXPECT_NE(spec, nullptr);
    // The handler is called directly on the test's own thread, so the thread the command asks for
    // is checked here instead.
    EXPECT_EQ(spec->thread, core::CommandThread::Interface);
    core::CommandArgs args;
    // Tests whether the optional is filled, not its value, so a row with false still passes
    // topmost.
    if (GetParam().topmost) args.set("topmost", *GetParam().topmost);
    core::CommandContext context;
    context.window = window;
    return spec->handler(args, context);
  }
};

TEST_P(OverlayCommandTest, ActsOnTheCallingWindowAndRepliesNull) {
  FakeWindow window;
  auto reply = run(&window);
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->is_null());
  EXPECT_EQ(window.calls, GetParam().calls);
}

TEST_P(OverlayCommandTest, WithoutAWindowStillRepliesNull) {
  auto reply = run(nullptr);
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->is_null());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OverlayCommandTest,
    ::testing::Values(
        OverlayCase{"show_overlay_no_focus", {}, {"show_without_focus", "set_topmost true"}},
        OverlayCase{"hide_overlay", {}, {"hide"}},
        OverlayCase{"set_overlay_topmost", true, {"set_topmost true"}},
        OverlayCase{"set_overlay_topmost", false, {"set_topmost false"}}));

}  // namespace
}  // namespace sonorix::shell
