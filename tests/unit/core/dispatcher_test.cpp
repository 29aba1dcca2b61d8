#include "core/dispatcher.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/greet.h"
#include "core/task_pool.h"

namespace sonorix::core {
namespace {

struct Replies {
  std::promise<CommandResult> promise;
  ReplyFn fn() {
    return [this](CommandResult result) { promise.set_value(std::move(result)); };
  }
};

class DispatcherTest : public ::testing::Test {
 protected:
  CommandCatalog catalog;
  TaskPool pool{2};
};

TEST_F(DispatcherTest, GreetRoundTripsOnTheCallingThread) {
  bind_greet_command(catalog);
  Dispatcher dispatcher(catalog, {}, pool);
  Replies replies;
  dispatcher.dispatch({"greet", Json{{"name", "Ada"}}}, nullptr, replies.fn());
  auto future = replies.promise.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(future.get(), Json("Hello, Ada! You've been greeted from C++!"));
}

TEST_F(DispatcherTest, UnknownAndUnboundCommandsAreNotFound) {
  Dispatcher dispatcher(catalog, {}, pool);
  for (const char* name : {"start_recordings", "greet", "GREET"}) {
    Replies replies;
    dispatcher.dispatch({name, Json::object()}, nullptr, replies.fn());
    auto result = replies.promise.get_future().get();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), std::string("Command ") + name + " not found");
  }
}

TEST_F(DispatcherTest, TaskCommandsRunOnAWorkerAndDoNotBlockTheCaller) {
  std::promise<void> release;
  auto released = release.get_future().share();
  std::thread::id body_thread;
  catalog.bind("inject_text", [&](const CommandArgs& args, CommandContext&) -> CommandResult {
    body_thread = std::this_thread::get_id();
    released.wait();
    return Json(args.text("text"));
  });
  Dispatcher dispatcher(catalog, {}, pool);
  Replies replies;
  dispatcher.dispatch({"inject_text", Json{{"text", "hi"}}}, nullptr, replies.fn());
  auto future = replies.promise.get_future();
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(future.get(), Json("hi"));
  EXPECT_NE(body_thread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, BadArgumentsNeverReachTheBody) {
  bool ran = false;
  catalog.bind("set_overlay_topmost", [&](const CommandArgs&, CommandContext&) -> CommandResult {
    ran = true;
    return Json();
  });
  Dispatcher dispatcher(catalog, {}, pool);
  Replies replies;
  dispatcher.dispatch({"set_overlay_topmost", BytesPayload{}}, nullptr, replies.fn());
  EXPECT_FALSE(replies.promise.get_future().get().has_value());
  EXPECT_FALSE(ran);
}

TEST_F(DispatcherTest, BodyErrorsPassThroughUnchanged) {
  catalog.bind("process_audio", [](const CommandArgs&, CommandContext&) -> CommandResult {
    return command_error("No audio recorded");
  });
  Dispatcher dispatcher(catalog, {}, pool);
  Replies replies;
  dispatcher.dispatch({"process_audio", Json{{"apiKey", "k"}}}, nullptr, replies.fn());
  auto result = replies.promise.get_future().get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "No audio recorded");
}

TEST(CommandCatalog, HoldsTheTwentyThreeCommandsAndRefusesUnknownBindings) {
  CommandCatalog catalog;
  // The seventeen, "set_hotkey", "get_hotkey", "get_desktop_session", "add_desktop_shortcut",
  // "test_connection", "play_cue".
  EXPECT_EQ(catalog.all().size(), 23u);
  EXPECT_THROW(catalog.bind("start_recordings", {}), std::logic_error);
  bind_greet_command(catalog);
  EXPECT_THROW(bind_greet_command(catalog), std::logic_error);
}

}  // namespace
}  // namespace sonorix::core
