// The engine on this computer with the real whisper.cpp and generated models: "process_audio"
// under the provider "local", the model's life (prepared, kept, replaced, released), the errors
// the user reads, and a cancel in the middle of a run.

#include "local_engine/local_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "local_engine/whisper_model.h"
#include "logging/line_tap.h"
#include "services/process_audio.h"
#include "services/services_fixtures.h"

namespace sonorix::local_engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;

const fs::path kModels = SONORIX_TEST_MODELS_DIR;
constexpr const char* kScript = "hello from the test model";

// A voice-like take: a few harmonics with a slow swell, stereo at 48 kHz as PipeWire records.
std::vector<float> take_samples(double seconds, std::uint32_t rate = 48000, int channels = 2) {
  const std::size_t frames = static_cast<std::size_t>(seconds * rate);
  std::vector<float> samples(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
    const double voice = std::sin(2 * M_PI * 180 * t) + 0.5 * std::sin(2 * M_PI * 360 * t) +
                         0.25 * std::sin(2 * M_PI * 720 * t);
    for (int c = 0; c < channels; ++c)
      samples[i * channels + c] = static_cast<float>(0.2 * swell * voice);
  }
  return samples;
}

audio::AppAudioState recorded(double seconds) {
  return services::testing::recorded_state(take_samples(seconds), 48000, 2);
}

services::ProcessAudioArgs local_args(std::optional<std::string> model,
                                      std::optional<std::string> language = std::nullopt,
                                      std::optional<std::string> prompt = std::nullopt) {
  return {.api_key = "",
          .language = std::move(language),
          .provider = "local",
          .stt_model = std::nullopt,
          .prompt = std::move(prompt),
          .local_model = std::move(model)};
}

// Waits (for at most a generous minute) until the engine holds a model or not.
bool holds_within(const LocalEngine& engine, bool wanted) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (engine.keeper().holds_model() != wanted) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

struct Engine {
  explicit Engine(fs::path folder = kModels, std::chrono::milliseconds idle = 10min)
      : engine(std::make_shared<LocalEngine>(LocalEngineConfig{
            .models_folder = std::move(folder), .idle_release = idle, .threads = 4})) {
    setup.local_speech = engine;
  }
  core::CommandResult dictate(const services::ProcessAudioArgs& args, double seconds = 3) {
    return services::process_audio(recorded(seconds), args, setup);
  }

  std::shared_ptr<LocalEngine> engine;
  // The cloud rows point nowhere: the local path must not use them.
  services::ProviderSetup setup = services::testing::local_setup("http://127.0.0.1:9");
};

struct Hints {
  const char* model;
  std::optional<std::string> language;
  std::optional<std::string> prompt;
};

class LocalTranscription : public testing::TestWithParam<Hints> {};

TEST_P(LocalTranscription, GivesTheTrimmedTextWhateverTheLanguageAndVocabulary) {
  Engine local;
  const Hints& hints = GetParam();
  EXPECT_EQ(local.dictate(local_args(hints.model, hints.language, hints.prompt)), Json(kScript));
}

INSTANTIATE_TEST_SUITE_P(
    Hints, LocalTranscription,
    testing::Values(Hints{"english-script.bin", std::nullopt, std::nullopt},
                    Hints{"english-script.bin", "en", "Sonorix, kubectl, Nguyễn"},
                    // An English-only model ignores another language.
                    Hints{"english-script.bin", "de", std::nullopt},
                    Hints{"multilingual-script.bin", std::nullopt, std::nullopt},
                    Hints{"multilingual-script.bin", "auto", "Sonorix"},
                    Hints{"multilingual-script.bin", "de", "Straße, Grüße"},
                    Hints{"multilingual-script.bin", "ja", std::string(300, 'x')}),
    [](const auto& info) {
      std::string name = std::string(info.param.model).substr(0, 5) + "_" +
                         info.param.language.value_or("none") + "_" +
                         (info.param.prompt ? "prompt" : "noprompt");
      return name;
    });

TEST(LocalEngineLife, APreparedModelServesTakeAfterTakeWithoutASecondLoad) {
  logging::LineTap log;
  Engine local;
  ASSERT_TRUE(local.engine->prepare("english-script.bin"));
  ASSERT_TRUE(holds_within(*local.engine, true));
  // The page asks again at every recording's start: the model is kept.
  ASSERT_TRUE(local.engine->prepare("english-script.bin"));
  EXPECT_EQ(local.dictate(local_args("english-script.bin")), Json(kScript));
  ASSERT_TRUE(local.engine->prepare("english-script.bin"));
  EXPECT_EQ(local.dictate(local_args("english-script.bin"), 12), Json(kScript));
  EXPECT_EQ(local.engine->keeper().loads(), 1u);
  EXPECT_THAT(log.text(), testing::Not(HasSubstr("is loaded when the dictation stops")));
  EXPECT_THAT(log.text(), HasSubstr("local model: loaded english-script.bin"));
  // whisper.cpp's own lines come to the log.
  EXPECT_THAT(log.text(), HasSubstr("whisper: "));
}

TEST(LocalEngineLife, AStopWithoutAPreparedModelLoadsItOnceAndSaysSo) {
  logging::LineTap log;
  Engine local;
  EXPECT_EQ(local.dictate(local_args("english-script.bin")), Json(kScript));
  EXPECT_THAT(log.text(), HasSubstr("english-script.bin is loaded when the dictation stops"));
  EXPECT_EQ(local.dictate(local_args("english-script.bin")), Json(kScript));
  EXPECT_EQ(local.engine->keeper().loads(), 1u);
}

TEST(LocalEngineLife, ATakeDuringTheLoadWaitsForItInsteadOfLoadingAgain) {
  logging::LineTap log;
  Engine local;
  // A model of the real base size takes a while to load: the stop comes in the middle of it.
  ASSERT_TRUE(local.engine->prepare("base-f16.bin"));
  const core::CommandResult result = local.dictate(local_args("base-f16.bin"));
  // Random weights: some text or none, never an error of the engine.
  EXPECT_TRUE(result.has_value() || result.error() == "No speech detected in the recording")
      << result.error();
  EXPECT_EQ(local.engine->keeper().loads(), 1u);
  EXPECT_THAT(log.text(), testing::Not(HasSubstr("is loaded when the dictation stops")));
}

TEST(LocalEngineLife, AnotherFileReplacesTheModel) {
  Engine local;
  ASSERT_TRUE(local.engine->prepare("english-script.bin"));
  ASSERT_TRUE(holds_within(*local.engine, true));
  ASSERT_TRUE(local.engine->prepare("multilingual-script.bin"));
  EXPECT_EQ(local.dictate(local_args("multilingual-script.bin", "fr")), Json(kScript));
  EXPECT_EQ(local.engine->keeper().loads(), 2u);
}

TEST(LocalEngineLife, TheModelIsReleasedAfterTheIdleDelayAndLoadedAgainForTheNextTake) {
  logging::LineTap log;
  Engine local(kModels, 300ms);
  EXPECT_EQ(local.dictate(local_args("english-script.bin")), Json(kScript));
  ASSERT_TRUE(holds_within(*local.engine, false));
  EXPECT_THAT(log.text(), HasSubstr("local model: released english-script.bin"));
  EXPECT_EQ(local.dictate(local_args("english-script.bin")), Json(kScript));
  EXPECT_EQ(local.engine->keeper().loads(), 2u);
}

TEST(LocalEngineLife, APrepareForANameThatIsNoFileNameIsRefused) {
  Engine local;
  const auto prepared = local.engine->prepare("../models/english-script.bin");
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), "The model must be a file name in the models folder.");
  // A model that is not there yet (a download in progress) is no error for the start.
  EXPECT_TRUE(local.engine->prepare("ggml-small.bin"));
  EXPECT_EQ(local.engine->keeper().loads(), 0u);
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct ErrorCase {
  std::string name;
  std::optional<std::string> model;
  std::string error;  // a part of it
};

class LocalErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(LocalErrors, ReadAsSentencesAndNeverReachWhisper) {
  const fs::path folder = fs::path(testing::TempDir()) / "sonorix-local-errors";
  fs::create_directories(folder);
  const std::string good = read_all(kModels / "english-script.bin");
  std::ofstream(folder / "cut.bin", std::ios::binary) << good.substr(0, 200);
  std::ofstream(folder / "cut-late.bin", std::ios::binary) << good.substr(0, good.size() - 1000);
  std::ofstream(folder / "notes.bin", std::ios::binary) << "These are my notes.";
  fs::create_directories(folder / "folder.bin");

  Engine local(folder);
  const core::CommandResult result = local.dictate(local_args(GetParam().model));
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error(), HasSubstr(GetParam().error));
  // The same again: a refused file is checked again (it may have been replaced), not cached.
  EXPECT_THAT(local.dictate(local_args(GetParam().model)).error(), HasSubstr(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    Files, LocalErrors,
    testing::Values(
        ErrorCase{"no_model_chosen", std::nullopt, "Choose a model"},
        ErrorCase{"empty_name", "", "Choose a model"},
        ErrorCase{"missing", "ggml-base.en.bin",
                  "The model file ggml-base.en.bin is not on this computer: download it on the "
                  "API tab."},
        ErrorCase{"a_folder", "folder.bin", "is not on this computer"},
        ErrorCase{"path", "../english-script.bin", "must be a file name"},
        ErrorCase{"cut_after_200_bytes", "cut.bin", "This whisper model file is incomplete"},
        ErrorCase{"cut_near_the_end", "cut-late.bin", "This whisper model file is incomplete"},
        ErrorCase{"not_a_model", "notes.bin", "This is not a whisper model file."}),
    [](const auto& info) { return info.param.name; });

// What the check accepts, whisper.cpp loads: the two agree on every file type the tests make.
TEST(LocalModelFiles, EveryCheckedFileLoads) {
  for (const char* file : {"english-script.bin", "multilingual-script.bin",
                           "multilingual-tiny-q5.bin", "english-f16.bin", "english-f32.bin"}) {
    const auto model = load_checked_model(kModels / file);
    EXPECT_TRUE(model.has_value()) << file << ": " << model.error();
  }
}

// Escape while the engine runs: whisper_full stops at its next check of the cancel and the
// command answers "Cancelled". Measured from the cancel to the answer.
TEST(LocalCancel, ACancelDuringARunEndsItPromptly) {
  Engine local;
  ASSERT_TRUE(local.engine->prepare("base-f16.bin"));
  ASSERT_TRUE(holds_within(*local.engine, true));
  std::vector<double> delays_ms;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const audio::AppAudioState state = recorded(20);
    std::optional<core::CommandResult> result;
    std::chrono::steady_clock::time_point answered;
    std::jthread run([&] {
      result = services::process_audio(state, local_args("base-f16.bin"), local.setup);
      answered = std::chrono::steady_clock::now();
    });
    // Past the resampling and the log-mel step (which cannot be interrupted), into the encoder.
    std::this_thread::sleep_for(600ms);
    const auto cancelled = std::chrono::steady_clock::now();
    local.engine->cancel();
    run.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, core::command_error("Cancelled"));
    delays_ms.push_back(std::chrono::duration<double, std::milli>(answered - cancelled).count());
  }
  std::sort(delays_ms.begin(), delays_ms.end());
  RecordProperty("cancel_to_answer_median_ms", std::to_string(delays_ms[1]));
  std::printf("cancel to answer: %.1f / %.1f / %.1f ms\n", delays_ms[0], delays_ms[1],
              delays_ms[2]);
  // The promise is 100 ms; the bound leaves room for a machine loaded by other work.
  EXPECT_LT(delays_ms[1], 100.0);
  // The next take after a cancel runs normally.
  EXPECT_NE(local.dictate(local_args("base-f16.bin")), core::command_error("Cancelled"));
}

}  // namespace
}  // namespace sonorix::local_engine
