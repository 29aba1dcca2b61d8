// "process_audio" under the provider "local": what reaches the engine on this computer, and
// how its answers read. The engine here is a stand-in that records its calls; the real one is
// tested in tests/integration/local_engine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/command_catalog.h"
#include "services/local_speech.h"
#include "services/process_audio.h"
#include "services/services_commands.h"
#include "services_fixtures.h"
#include "support/http_test_server.h"

namespace sonorix::services {
namespace {

class RecordingSpeech : public LocalSpeech {
 public:
  std::expected<std::string, std::string> answer = std::string("hello");
  std::vector<LocalSpeechRequest> requests;
  int cancels = 0;

  std::expected<std::string, std::string> transcribe(LocalSpeechRequest request) override {
    requests.push_back(std::move(request));
    return answer;
  }
  void cancel() override { ++cancels; }
};

struct LocalRoute : ::testing::Test {
  std::shared_ptr<RecordingSpeech> speech = std::make_shared<RecordingSpeech>();
  // The cloud rows point nowhere: nothing may be sent.
  ProviderSetup setup = testing::local_setup("http://127.0.0.1:9");
  LocalRoute() { setup.local_speech = speech; }

  ProcessAudioArgs args(std::string provider = "local") const {
    return {.api_key = "",
            .language = "de",
            .provider = std::move(provider),
            .stt_model = std::nullopt,
            .prompt = "Sonorix",
            .local_model = "ggml-base.bin"};
  }
};

TEST_F(LocalRoute, HandsTheMonoTakeAndTheHintsToTheEngineWithoutAKey) {
  // Stereo at 48 kHz: folded to mono here, resampled by the engine.
  const auto state = testing::recorded_state({0.5f, 0.25f, -0.5f, -0.25f}, 48000, 2);
  EXPECT_EQ(process_audio(state, args("Local"), setup), Json("hello"));
  ASSERT_EQ(speech->requests.size(), 1u);
  const LocalSpeechRequest& request = speech->requests[0];
  EXPECT_EQ(request.model, "ggml-base.bin");
  EXPECT_EQ(request.language, "de");
  EXPECT_EQ(request.prompt, "Sonorix");
  EXPECT_EQ(request.sample_rate, 48000u);
  EXPECT_EQ(request.mono, (std::vector<float>{0.375f, -0.375f}));
}

TEST_F(LocalRoute, AnswersAsTheCloudPathDoes) {
  const auto state = testing::recorded_state({0.5f, -0.5f}, 16000, 1);
  speech->answer = std::string();
  EXPECT_EQ(process_audio(state, args(), setup),
            core::command_error("No speech detected in the recording"));
  speech->answer = std::unexpected(std::string("The model file ggml-base.bin is not here."));
  EXPECT_EQ(process_audio(state, args(), setup),
            core::command_error("The model file ggml-base.bin is not here."));
  EXPECT_EQ(process_audio(testing::recorded_state({0.0f, 0.0f}, 16000, 1), args(), setup),
            core::command_error("No speech detected in the recording"));
  EXPECT_EQ(speech->requests.size(), 2u);  // silence never reaches the engine
  EXPECT_EQ(process_audio(testing::recorded_state({}, 16000, 1), args(), setup),
            core::command_error("No audio recorded"));
}

TEST_F(LocalRoute, WithoutAnEngineTheProviderIsRefused) {
  setup.local_speech = nullptr;
  EXPECT_EQ(process_audio(testing::recorded_state({0.5f, -0.5f}, 16000, 1), args(), setup),
            core::command_error("Transcribing on this computer is not part of this build."));
}

TEST_F(LocalRoute, TheCommandPassesTheModelAndCancelReachesTheEngine) {
  core::CommandCatalog catalog;
  bind_services_commands(catalog, setup);
  core::ManagedState state;
  state.manage(testing::recorded_state({0.5f, -0.5f}, 16000, 1));
  core::CommandContext context{nullptr, &state, nullptr};
  core::CommandArgs call;
  for (const char* key :
       {"language", "sttModel", "prompt", "take", "serverUrl", "plainKeyAllowedFor"}) {
    call.set(key, std::monostate{});
  }
  call.set("apiKey", std::string());
  call.set("provider", std::string("local"));
  call.set("localModel", std::string("ggml-small.en.bin"));
  EXPECT_EQ(catalog.find("process_audio")->handler(call, context), Json("hello"));
  ASSERT_EQ(speech->requests.size(), 1u);
  EXPECT_EQ(speech->requests[0].model, "ggml-small.en.bin");
  EXPECT_EQ(speech->requests[0].language, std::nullopt);
  catalog.find("cancel_processing")->handler(core::CommandArgs(), context);
  EXPECT_EQ(speech->cancels, 1);
}

TEST_F(LocalRoute, PolishAndTheConnectionTestNeverFallThroughToACloudRow) {
  // The cloud rows are servers that note every request: under "local" none may arrive.
  std::atomic<int> requests = 0;
  sonorix::testing::LocalHttpServer cloud([&requests](httplib::Server& server) {
    server.set_pre_routing_handler([&requests](const httplib::Request&, httplib::Response&) {
      ++requests;
      return httplib::Server::HandlerResponse::Unhandled;
    });
  });
  setup = testing::local_setup(cloud.base_url());
  setup.local_speech = speech;
  core::CommandCatalog catalog;
  bind_services_commands(catalog, setup);
  core::ManagedState state;
  core::CommandContext context{nullptr, &state, nullptr};
  core::CommandArgs polish;
  for (const char* key :
       {"language", "preset", "vocabulary", "serverUrl", "plainKeyAllowedFor", "polishModel"}) {
    polish.set(key, std::monostate{});
  }
  polish.set("text", std::string("private words"));
  polish.set("apiKey", std::string());
  polish.set("provider", std::string("local"));
  polish.set("intensity", std::uint8_t{2});
  EXPECT_EQ(catalog.find("polish_text")->handler(polish, context),
            core::command_error(std::string(kLocalPolishNeedsServer)));
  core::CommandArgs check;
  check.set("provider", std::string("local"));
  check.set("apiKey", std::string());
  for (const char* key : {"model", "serverUrl", "plainKeyAllowedFor"}) {
    check.set(key, std::monostate{});
  }
  EXPECT_FALSE(catalog.find("test_connection")->handler(check, context).has_value());
  EXPECT_EQ(requests.load(), 0);
}

}  // namespace
}  // namespace sonorix::services
