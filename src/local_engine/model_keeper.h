#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "local_engine/whisper_model.h"

namespace sonorix::local_engine {

class ModelKeeper;

// A loaded model held for one transcription; while any lease lives the model is not released.
class ModelLease {
 public:
  ModelLease(std::shared_ptr<WhisperModel> model, ModelKeeper* keeper)
      : model_(std::move(model)), keeper_(keeper) {}
  ModelLease(ModelLease&& other) noexcept
      : model_(std::move(other.model_)), keeper_(std::exchange(other.keeper_, nullptr)) {}
  ModelLease(const ModelLease&) = delete;
  ModelLease& operator=(const ModelLease&) = delete;
  ModelLease& operator=(ModelLease&&) = delete;
  ~ModelLease();

  WhisperModel& model() const { return *model_; }

 private:
  std::shared_ptr<WhisperModel> model_;
  ModelKeeper* keeper_;
};

// Holds at most one loaded model. Loads run on the keeper's own thread, one at a time, so a
// recording's start can ask for its model and the stop finds it ready; a model unused for the
// idle delay is released there too.
class ModelKeeper {
 public:
  using Loader = std::function<std::expected<std::shared_ptr<WhisperModel>, std::string>(
      const std::filesystem::path&)>;

  ModelKeeper(Loader loader, std::chrono::milliseconds idle_release);
  ~ModelKeeper();
  ModelKeeper(const ModelKeeper&) = delete;
  ModelKeeper& operator=(const ModelKeeper&) = delete;

  // Starts loading `file` in the background, replacing the model held; nothing to do when that
  // file is loaded or being loaded already (its idle delay starts again).
  void prepare(const std::filesystem::path& file);

  // The model of `file`: waits for its load when one runs, and loads it now when nothing asked
  // for it before (a warning in the log: the stop then waits for the load).
  std::expected<ModelLease, std::string> acquire(const std::filesystem::path& file);

  // Loads started so far (finished or not), and whether a model is held now (until its memory
  // is given back).
  std::uint64_t loads() const;
  bool holds_model() const;

 private:
  friend class ModelLease;
  enum class State { Empty, Loading, Loaded, Failed };

  void lease_ended();
  void serve(std::stop_token stop);
  void release_idle_model(std::unique_lock<std::mutex>& lock);

  Loader loader_;
  const std::chrono::milliseconds idle_release_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  State state_ = State::Empty;
  std::filesystem::path current_;  // the file loaded, being loaded, or whose load failed
  std::shared_ptr<WhisperModel> model_;
  std::string error_;
  std::optional<std::filesystem::path> wanted_;  // asked for, its load not started yet
  std::uint64_t loads_started_ = 0;
  std::uint64_t loads_ended_ = 0;
  int leases_ = 0;
  bool releasing_ = false;  // the model is being freed: it still takes its memory
  std::chrono::steady_clock::time_point idle_deadline_ =
      std::chrono::steady_clock::time_point::max();
  std::jthread worker_;  // last: started once everything above exists
};

}  // namespace sonorix::local_engine
