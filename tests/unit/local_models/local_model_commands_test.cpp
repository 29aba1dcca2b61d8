// The model commands as the page calls them, over a scripted model server and a real folder.

#include "local_models/local_model_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>

#include "core/event_names.h"
#include "local_engine/model_file_check.h"
#include "local_models/download_manager.h"
#include "local_models_fixtures.h"

namespace sonorix::local_models {
namespace {

using namespace testing;  // the fixtures
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Runs the model commands through a command catalog, the way the page does, against a scratch
// folder, a two-model catalogue and a transfer that needs no network. A test first binds the
// commands, then runs them with call(), which hands the fixture's event log to the handler.
// Downloads go on after their command has returned, so a test waits in the log for the end of a
// download before it looks at the files or the list. The last test drives the download manager
// directly and counts on its destructor to end what still runs.
const fs::path kTestModels = SONORIX_TEST_MODELS_DIR;

// The events the page would hear, and a wait for the end of a download.
class EventLog final : public core::EventSink {
 public:
  // Reports come from a download's own thread while the test thread reads, so the log changes only
  // under the lock, and a waiting test is woken after each event.
  void emit(std::string_view name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(name), payload});
    changed_.notify_all();
  }
  // Searches the whole log at each wake-up, so an end that was logged before the call is found as
  // well, and the latest end for the id wins. There is no time limit: call it only for a download
  // that is bound to finish, fail or be cancelled.
  Json wait_for_end(const std::string& id) {
    std::unique_lock lock(mutex_);
    Json end;
    changed_.wait(lock, [&] {
      for (const auto& [name, payload] : events_)
        if (payload.value("id", "") == id && payload["state"] != "downloading" &&
            payload["state"] != "verifying")
          end = payload;
      return !end.is_null();
    });
    return end;
  }
  // Hands out a copy, so a caller can loop over it without the lock while events still arrive.
  std::vector<std::pair<std::string, Json>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, Json>> events_;
};

// Holds every transfer until it is stopped.
class StalledTransfer final : public ModelTransfer {
 public:
  std::expected<void, services::HttpFailure> get(const std::string&, std::uint64_t,
                                                 const std::atomic<bool>& stop,
                                                 const services::ResponseHandler&,
                                                 const std::function<void()>& tick) override {
    // The handler is not called, so the download sees neither a reply nor a byte. The ticks go on,
    // which leaves the download running for as long as the test needs it.
    while (!stop.load()) {
      tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::unexpected(
        services::HttpFailure{services::HttpFailureStage::Cancelled, "cancelled"});
  }
};

// Size and sum are taken from the content the scripted server sends, so a full download passes its
// check. The size name is the id up to its first dot: "tiny.en" gives "tiny", and "base", which
// has no dot, stays whole. The URL is not contacted, as both transfers ignore it.
CatalogueModel test_model(const std::string& id, const std::string& content) {
  return {.id = id,
          .file = "ggml-" + id + ".bin",
          .name = "Test " + id,
          .url = "http://127.0.0.1:1/ggml-" + id + ".bin",
          .size_bytes = content.size(),
          .sha1 = sha1_of(content),
          .multilingual = !id.ends_with(".en"),
          .size_name = id.substr(0, id.find('.'))};
}

class LocalModelCommands : public ::testing::Test {
 protected:
  // Binds the commands with fixed surroundings; call it before call(). The default chooser picks
  // nothing, like a dialog that was closed. Four threads are set by hand so that the expected
  // dictation times do not depend on the machine that runs the test.
  void bind(
      std::shared_ptr<ModelTransfer> transfer,
      std::function<std::optional<fs::path>()> choose = [] { return std::nullopt; }) {
    bind_local_model_commands(
        catalog_,
        {.folder = folder(),
         .catalogue = std::vector<CatalogueModel>{test_model("tiny.en", content_),
                                                  test_model("base", content_)},
         .check = [](const fs::path& file) -> std::expected<CheckedModelFile, std::string> {
           // Uses the engine's real check and passes its error on word for word; the test that
           // adds a bad file compares the two texts.
           auto facts = local_engine::check_model_file(file);
           if (!facts) return std::unexpected(facts.error());
           return CheckedModelFile{.multilingual = facts->multilingual,
                                   .size_name = facts->size_name};
         },
         .choose = std::move(choose),
         .transfer = std::move(transfer),
         .hardware_threads = 4,
         .download_settings = quick_retries()});
  }

  // Runs a bound command on the calling thread and returns its result. A name that was not bound
  // gives an error that names it, so the test fails with a message and not on a null pointer.
  core::CommandResult call(const std::string& name,
                           std::vector<std::pair<std::string, std::string>> texts = {},
                           bool null_path = false) {
    core::CommandArgs args;
    for (auto& [key, value] : texts) args.set(key, value);
    // A path that is present but null is what makes the add command ask the chooser; a text in its
    // place is taken as the file itself.
    if (null_path) args.set("path", std::monostate{});
    core::CommandContext context{.events = &events_, .state = nullptr, .window = nullptr};
    const core::CommandSpec* command = catalog_.find(name);
    if (command == nullptr) return core::command_error("unbound " + name);
    return command->handler(args, context);
  }

  // Only the parent exists at first. Tests that put files here create the folder themselves, while
  // the download tests leave that to the commands.
  fs::path folder() const { return scratch_.path() / "models"; }

  const std::string content_ = random_bytes(50'000);
  ScratchFolder scratch_;
  EventLog events_;
  // Declared last and so destroyed first: the handlers, and whatever only they keep alive, are
  // gone before the event log and the folder they work with.
  core::CommandCatalog catalog_;
};

TEST_F(LocalModelCommands, ListsTheCatalogueWithWhatTheFolderHolds) {
  bind(std::make_shared<ScriptedTransfer>(content_));
  fs::create_directories(folder());
  write_file(folder() / "ggml-base.bin", content_);
  // The first 1234 bytes under the .part name stand for a download that was broken off; the list
  // must show them as partialBytes and not as an installed model.
  write_file(folder() / "ggml-tiny.en.bin.part", content_.substr(0, 1234));
  fs::copy_file(kTestModels / "english-script.bin", folder() / "mine.bin");
  // Eleven bytes that fail the model check. They count as used disk space but must not show up
  // among the other files.
  write_file(folder() / "notes.bin", "not a model");

  const auto listed = call("list_local_models");
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ((*listed)["folder"], folder().string());
  // The used space is the sum over the folder, whatever a file is: 50'000 for the installed model,
  // 1234 for the part, the size of mine.bin and 11 for notes.bin.
  EXPECT_EQ((*listed)["diskUsedBytes"], 50'000 + 1234 + fs::file_size(folder() / "mine.bin") + 11);
  // The free space depends on the machine, so only its being there can be checked.
  EXPECT_GT((*listed)["freeBytes"].get<std::uint64_t>(), 0u);
  const Json& models = (*listed)["models"];
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0], (Json{{"id", "tiny.en"},
                             {"file", "ggml-tiny.en.bin"},
                             {"name", "Test tiny.en"},
                             {"sizeBytes", 50'000},
                             {"multilingual", false},
                             {"installed", false},
                             {"partialBytes", 1234},
                             {"downloading", false},
                             {"secondsPerDictation", 0.9}}));
  EXPECT_EQ(models[1]["installed"], true);
  EXPECT_EQ(models[1]["partialBytes"], 0);
  EXPECT_EQ(models[1]["secondsPerDictation"], 1.4);
  // mine.bin passes the check, but no dictation time is known for its size, so that field is null
  // and not left out.
  EXPECT_EQ((*listed)["otherFiles"],
            Json::array({Json{{"file", "mine.bin"},
                              {"sizeBytes", fs::file_size(folder() / "mine.bin")},
                              {"multilingual", false},
                              {"secondsPerDictation", nullptr}}}));
}

TEST_F(LocalModelCommands, AnAddedFileOfAKnownSizeGetsItsCostToo) {
  bind_local_model_commands(
      catalog_, {.folder = folder(),
                 .catalogue = std::vector<CatalogueModel>{},
                 .check = [](const fs::path&) -> std::expected<CheckedModelFile, std::string> {
                   // Calls any file a multilingual base model without opening it, so the time in
                   // the list can only come from this size name and the thread count.
                   return CheckedModelFile{.multilingual = true, .size_name = "base"};
                 },
                 .choose = {},
                 .transfer = std::make_shared<ScriptedTransfer>(content_),
                 .hardware_threads = 2,
                 .download_settings = {}});
  fs::create_directories(folder());
  write_file(folder() / "ggml-base-q5_1.bin", "stands in for a model");
  const auto listed = call("list_local_models");
  ASSERT_TRUE(listed) << listed.error();
  // With two threads a base model is put at 2.2 seconds; the test above expects 1.4 for the same
  // size with four.
  EXPECT_EQ((*listed)["otherFiles"][0]["secondsPerDictation"], 2.2);
}

TEST_F(LocalModelCommands, DownloadsInTheBackgroundAndTellsThePage) {
  bind(std::make_shared<ScriptedTransfer>(content_));
  const auto started = call("download_local_model", {{"id", "base"}});
  ASSERT_TRUE(started) << started.error();
  // The command only starts the work and answers null; the outcome comes through the events.
  EXPECT_TRUE(started->is_null());

  const Json end = events_.wait_for_end("base");
  // The speed depends on timing, so it is compared with itself. The other fields are exact, with
  // the time left null once nothing remains.
  EXPECT_EQ(end, (Json{{"id", "base"},
                       {"state", "done"},
                       {"receivedBytes", 50'000},
                       {"totalBytes", 50'000},
                       {"bytesPerSecond", end["bytesPerSecond"]},
                       {"secondsLeft", nullptr},
                       {"error", nullptr}}));
  for (const auto& [name, payload] : events_.events())
    EXPECT_EQ(name, core::events::kLocalModelDownload);
  EXPECT_EQ(read_file(folder() / "ggml-base.bin"), content_);
  EXPECT_EQ((*call("list_local_models"))["models"][1]["installed"], true);
  // Read right after the end was reported, so by then the model must no longer count as
  // downloading.
  EXPECT_EQ((*call("list_local_models"))["models"][1]["downloading"], false);

  // An installed model is not fetched again.
  const auto again = call("download_local_model", {{"id", "base"}});
  ASSERT_TRUE(again);
  EXPECT_EQ(events_.events().back().second["state"], "done");

  // An id outside the catalogue is refused in the command's own answer, not through an event.
  const auto unknown = call("download_local_model", {{"id", "large"}});
  ASSERT_FALSE(unknown);
  EXPECT_THAT(unknown.error(), HasSubstr("There is no model \"large\""));
}

TEST_F(LocalModelCommands, ACancelledDownloadKeepsItsPartAndDeleteEndsARunningOne) {
  bind(std::make_shared<StalledTransfer>());
  ASSERT_TRUE(call("download_local_model", {{"id", "tiny.en"}}));
  ASSERT_TRUE(call("download_local_model", {{"id", "base"}}));
  // Two models can load side by side, and with the stalled transfer both are sure to be running
  // still when the list is read.
  EXPECT_EQ((*call("list_local_models"))["models"][0]["downloading"], true);
  EXPECT_EQ((*call("list_local_models"))["models"][1]["downloading"], true);

  ASSERT_TRUE(call("cancel_local_model_download", {{"id", "tiny.en"}}));
  EXPECT_EQ(events_.wait_for_end("tiny.en")["state"], "cancelled");
  // The stalled transfer delivered no byte, yet the part is expected: it is there from the start
  // of a download, and a cancel leaves it alone.
  EXPECT_TRUE(fs::exists(folder() / "ggml-tiny.en.bin.part"));
  // Cancelling an id that has no download is no error, so the page may cancel one that has just
  // ended.
  ASSERT_TRUE(call("cancel_local_model_download", {{"id", "nothing-runs"}}));

  // Deleting a model whose download runs ends the download first.
  ASSERT_TRUE(call("delete_local_model", {{"file", "ggml-base.bin"}}));
  EXPECT_EQ(events_.wait_for_end("base")["state"], "cancelled");
  // Unlike a cancel, a delete takes the part away too, even though the model itself was never
  // installed.
  EXPECT_FALSE(fs::exists(folder() / "ggml-base.bin.part"));
  EXPECT_EQ((*call("list_local_models"))["models"][1]["downloading"], false);

  // A step up, a hidden name, an empty one and a subfolder: each is refused for its form, so a
  // delete cannot leave the models folder.
  for (const char* name : {"../ggml-base.bin", ".hidden", "", "a/b"}) {
    const auto refused = call("delete_local_model", {{"file", name}});
    ASSERT_FALSE(refused) << name;
    EXPECT_THAT(refused.error(), HasSubstr("is not the name of a model file"));
  }
}

TEST_F(LocalModelCommands, AddsAModelFileFromAPathOrTheChooser) {
  int asked = 0;
  std::optional<fs::path> chosen;
  // Captured by reference, so a later change to chosen alters what the bound chooser returns, and
  // asked counts how often it was opened.
  bind(std::make_shared<ScriptedTransfer>(content_), [&] {
    ++asked;
    return chosen;
  });
  // A chooser closed without a choice is a success with a null result, not an error.
  const auto cancelled = call("add_local_model_file", {}, /*null_path=*/true);
  ASSERT_TRUE(cancelled) << cancelled.error();
  EXPECT_TRUE(cancelled->is_null());
  EXPECT_EQ(asked, 1);

  chosen = kTestModels / "multilingual-tiny-q5.bin";
  const auto picked = call("add_local_model_file", {}, true);
  ASSERT_TRUE(picked) << picked.error();
  EXPECT_EQ(*picked, (Json{{"file", "multilingual-tiny-q5.bin"}}));

  const auto given =
      call("add_local_model_file", {{"path", (kTestModels / "english-f16.bin").string()}});
  ASSERT_TRUE(given) << given.error();
  EXPECT_EQ(*given, (Json{{"file", "english-f16.bin"}}));
  // Still two: a given path is used without opening the chooser.
  EXPECT_EQ(asked, 2);
  // The order in which a folder lists its files is not fixed, so the entries may come in either
  // order.
  EXPECT_THAT((*call("list_local_models"))["otherFiles"],
              UnorderedElementsAre(
                  Json{{"file", "english-f16.bin"},
                       {"sizeBytes", fs::file_size(kTestModels / "english-f16.bin")},
                       {"multilingual", false},
                       {"secondsPerDictation", nullptr}},
                  Json{{"file", "multilingual-tiny-q5.bin"},
                       {"sizeBytes", fs::file_size(kTestModels / "multilingual-tiny-q5.bin")},
                       {"multilingual", true},
                       // Four encoder layers: the check reads it as a tiny model.
                       {"secondsPerDictation", 0.9}}));

  write_file(scratch_.path() / "bad.bin", "garbage");
  const auto bad = call("add_local_model_file", {{"path", (scratch_.path() / "bad.bin").string()}});
  ASSERT_FALSE(bad);
  // The page gets the check's own sentence, unchanged.
  EXPECT_EQ(bad.error(), local_engine::check_model_file(scratch_.path() / "bad.bin").error());
}

TEST_F(LocalModelCommands, ARefusedTestCatalogueIsTheListsError) {
  bind_local_model_commands(catalog_,
                            {.folder = folder(),
                             .catalogue = std::unexpected(std::string("the URL is not local")),
                             .check = {},
                             .choose = {},
                             .transfer = std::make_shared<StalledTransfer>(),
                             .hardware_threads = 4,
                             .download_settings = {}});
  // The commands are bound even with a refused catalogue, and each answers with the reason. The
  // check and the chooser are empty here, so the answer must come before either is used.
  EXPECT_EQ(call("list_local_models").error(), "the URL is not local");
  EXPECT_EQ(call("download_local_model", {{"id", "base"}}).error(), "the URL is not local");
}

TEST(DownloadManager, RunsOneDownloadPerModelAndStopsThemAllWhenItEnds) {
  ScratchFolder scratch;
  // Lives outside the inner block because the manager's destructor still causes reports. It is
  // atomic as the two downloads report from threads of their own.
  std::atomic<int> cancelled{0};
  {
    DownloadManager manager(std::make_shared<StalledTransfer>(), [] { return std::nullopt; });
    const auto report = [&](const std::string&, const DownloadReport& report) {
      if (report.state == DownloadState::Cancelled) ++cancelled;
    };
    const DownloadJob job{.url = "http://127.0.0.1:1/a",
                          .target = scratch.path() / "a.bin",
                          .sha1 = std::string(40, '0'),
                          .expected_bytes = 10};
    EXPECT_TRUE(manager.start("a", job, report));
    // An id that already runs is refused and the first download goes on; a second one would write
    // to the same part file.
    EXPECT_FALSE(manager.start("a", job, report));
    // Another id with a target of its own starts at once, beside the first.
    EXPECT_TRUE(manager.start("b",
                              {.url = job.url,
                               .target = scratch.path() / "b.bin",
                               .sha1 = job.sha1,
                               .expected_bytes = 10},
                              report));
    EXPECT_TRUE(manager.downloading("a"));
    EXPECT_TRUE(manager.downloading("b"));
    EXPECT_FALSE(manager.downloading("c"));
  }
  // Read without waiting, so the destructor must have stopped both downloads and let their last
  // reports through before it returned. The refused start adds none.
  EXPECT_EQ(cancelled, 2);
}

}  // namespace
}  // namespace sonorix::local_models
