#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "local_engine/run_options.h"

struct whisper_context;

namespace sonorix::local_engine {

// What one whisper_full run gave.
struct WhisperRun {
  std::string text;  // the segments' text joined and trimmed, without the no-speech ones
  int segments = 0;
  int no_speech_segments = 0;  // dropped: their no-speech probability passed the threshold
  std::chrono::microseconds full_time{0};  // whisper_full alone
};

// A cancelled run ends with this error.
inline constexpr const char* kRunCancelled = "Cancelled";

// One loaded whisper.cpp model (weights and one decoding state), on the CPU. One run at a time:
// a second caller waits for the first.
class WhisperModel {
 public:
  // `file` must have passed check_model_file.
  static std::expected<std::unique_ptr<WhisperModel>, std::string> load(
      const std::filesystem::path& file);
  ~WhisperModel();
  WhisperModel(const WhisperModel&) = delete;
  WhisperModel& operator=(const WhisperModel&) = delete;

  bool multilingual() const;

  // Transcribes 16 kHz mono samples. The run stops within a few milliseconds once `cancel`
  // differs from `cancel_at_start` (the log-mel step at the start cannot be interrupted).
  std::expected<WhisperRun, std::string> run(std::span<const float> samples,
                                             const RunOptions& options,
                                             const std::atomic<std::uint64_t>& cancel,
                                             std::uint64_t cancel_at_start);

 private:
  explicit WhisperModel(whisper_context* context) : context_(context) {}

  whisper_context* context_;
  std::mutex run_mutex_;
};

}  // namespace sonorix::local_engine
