#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "local_engine/model_keeper.h"
#include "services/local_speech.h"

namespace sonorix::local_engine {

struct LocalEngineConfig {
  std::filesystem::path models_folder;
  // A model unused this long is released.
  std::chrono::milliseconds idle_release = std::chrono::minutes(10);
  int threads = 0;  // 0: whisper_threads()
};

// Transcription on this computer with whisper.cpp: the page asks for the model when a recording
// starts ("prepare_local_model"), "process_audio" transcribes with it, and it is released after
// the idle delay.
class LocalEngine final : public services::LocalSpeech {
 public:
  explicit LocalEngine(LocalEngineConfig config);

  // Starts loading the model in the background; an error only for a name that is no file name.
  std::expected<void, std::string> prepare(const std::string& model);

  std::expected<std::string, std::string> transcribe(services::LocalSpeechRequest request) override;
  void cancel() override;

  const ModelKeeper& keeper() const { return keeper_; }
  int threads() const { return threads_; }

 private:
  const std::filesystem::path folder_;
  const int threads_;
  std::atomic<std::uint64_t> cancel_epoch_{0};
  ModelKeeper keeper_;
};

// Checks the file (check_model_file) and loads it, logging how long it took.
std::expected<std::shared_ptr<WhisperModel>, std::string> load_checked_model(
    const std::filesystem::path& file);

}  // namespace sonorix::local_engine
