/*
 * Follows requests through a Dispatcher that has a command catalog and a pool of two workers. A
 * request is looked up by name, its arguments are decoded, and the bound body runs on the calling
 * thread or on a worker; the outcome then arrives through the reply function. Most tests bind a
 * small body, wait for the reply as a future and compare it with what the body returned. One test
 * also reads the log, where failures must appear without the secrets in the arguments.
 */
#include "core/dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/greet.h"
#include "core/task_pool.h"
#include "logging/line_tap.h"

namespace sonorix::core {
namespace {

// Turns the reply callback into a future a test can wait on. The callback captures this object's
// address, so the object must stay alive until the reply has come. A promise takes one value, so a
// second reply to the same request would throw.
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
  // Waiting for zero seconds passes dependably only if the reply was made before dispatch
  // returned, which is how the test sees that no worker was needed.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(future.get(), Json("Hello, Ada! You've been greeted from C++!"));
}

TEST_F(DispatcherTest, UnknownAndUnboundCommandsAreNotFound) {
  Dispatcher dispatcher(catalog, {}, pool);
  // The first name is misspelt, the second is in the catalog but has no body bound in this test,
  // and the third differs from it in case. They give the same kind of error, so a caller can't
  // tell an unbound command from an unknown one.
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
    // Holds the body until the test releases it. If it ran on the calling thread, dispatch would
    // hang here, because the release comes after dispatch returns.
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
  // Reading body_thread is free of a data race because future.get() has already waited for the
  // worker, which wrote it before replying.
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
  // The command needs the key `topmost`, which a bytes payload can't supply, so decoding fails
  // first and the error is sent as the reply.
  dispatcher.dispatch({"set_overlay_topmost", BytesPayload{}}, nullptr, replies.fn());
  EXPECT_FALSE(replies.promise.get_future().get().has_value());
  EXPECT_FALSE(ran);
}

// Every failure reaches the log with its cause and how long the command ran, without the key or
// the text the command was given, wherever the error repeats them; the page still gets the
// error text unchanged.
TEST_F(DispatcherTest, FailuresAreLoggedWithTheirCauseButNeverTheKeyOrTheText) {
  struct Case {
    const char* command;
    Json args;
    std::string error;
    std::string logged;  // after "<command> failed after N ms: "
  };
  const Case cases[] = {
      {"process_audio",
       {{"apiKey", "sk-test-FAKE-0000"}},
       "Request failed: network error: Couldn't connect to server",
       "Request failed: network error: Couldn't connect to server"},
      {"process_audio",
       {{"apiKey", "sk-test-FAKE-0000"}},
       "API Error: Invalid API Key: sk-test-FAKE-0000",
       "API Error: Invalid API Key: [hidden]"},
      // A key of any shape, known only because the command was given it.
      {"set_provider_api_key",
       {{"name", "custom"}, {"key", "hunter2hunter2"}},
       "Cannot store hunter2hunter2 in a locked collection",
       "Cannot store [hidden] in a locked collection"},
      {"polish_text",
       {{"text", "Quokkas juggle marmalade"}, {"apiKey", "sk-test-FAKE-0000"}},
       "API Error: cannot rewrite \"Quokkas juggle marmalade\" with sk-test-FAKE-0000",
       "API Error: cannot rewrite \"[hidden]\" with [hidden]"},
      {"inject_text",
       {{"text", "Zeppelin"}},
       "Failed to type text: Zeppelin has a NUL character",
       "Failed to type text: [hidden] has a NUL character"},
  };
  for (const Case& c : cases) {
    // A fresh catalog for each case, because a command can be bound once and process_audio appears
    // twice in the table.
    CommandCatalog commands;
    commands.bind(c.command, [&c](const CommandArgs&, CommandContext&) -> CommandResult {
      return command_error(c.error);
    });
    Dispatcher dispatcher(commands, {}, pool);
    const logging::LineTap log;
    Replies replies;
    Json args = c.args;
    // Fills in the arguments a case leaves out, so that decoding passes and the failure comes from
    // the body. A SmallCount gets null, which reads as empty, since the text "x" would be the
    // wrong type for it.
    for (const auto& spec : commands.find(c.command)->args)
      if (!args.contains(spec.key))
        args[spec.key] = spec.type == ArgType::SmallCount ? Json() : Json("x");
    dispatcher.dispatch({c.command, args}, nullptr, replies.fn());
    EXPECT_EQ(replies.promise.get_future().get(), command_error(c.error));
    // The log is read as soon as the reply arrives, so the failure has to be logged before the
    // reply is sent. The pattern leaves the milliseconds open, as they differ from run to run.
    EXPECT_THAT(log.messages(), ::testing::ElementsAre(::testing::MatchesRegex(
                                    std::string(c.command) + " failed after [0-9]+ ms: .*")))
        << c.command;
    // The check above doesn't stop the test when no line was logged, so front() must be guarded
    // against an empty list.
    const std::string line = log.messages().empty() ? "" : log.messages().front();
    EXPECT_TRUE(line.ends_with(": " + c.logged)) << line;
  }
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

TEST(CommandCatalog, HoldsTheThirtyThreeCommandsAndRefusesUnknownBindings) {
  CommandCatalog catalog;
  // The seventeen, "set_hotkey", "get_hotkey", "get_desktop_session", "add_desktop_shortcut",
  // "test_connection", "keep_take", "discard_take", "cancel_processing", "set_processing",
  // "get_focused_window", "play_cue", and the models': "list_local_models",
  // "download_local_model", "cancel_local_model_download", "delete_local_model",
  // "add_local_model_file".
  EXPECT_EQ(catalog.all().size(), 33u);
  EXPECT_THROW(catalog.bind("start_recordings", {}), std::logic_error);
  bind_greet_command(catalog);
  // A second binding is an error and does not replace the first body.
  EXPECT_THROW(bind_greet_command(catalog), std::logic_error);
}

}  // namespace
}  // namespace sonorix::core
