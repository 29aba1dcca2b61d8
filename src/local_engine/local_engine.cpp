/*
 * Transcribes recordings with whisper inside this process, using a model that a ModelKeeper loads
 * through load_checked_model and lends out. prepare() asks the keeper for the model ahead of time;
 * transcribe() checks the request, brings the audio to 16 kHz, takes a lease on the model and runs
 * it. cancel() shares nothing but an atomic counter with a transcription under way, so it never
 * waits for one.
 */
#include "local_engine/local_engine.h"

#include <cstdio>

#include "local_engine/cpu_support.h"
#include "local_engine/model_file_check.h"
#include "local_engine/model_path.h"
#include "local_engine/thread_count.h"
#include "local_engine/whisper_log.h"
#include "logging/log.h"
#include "services/upload_audio.h"

namespace sonorix::local_engine {
namespace {

constexpr std::uint32_t kWhisperRate = 16'000;

long long milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

}  // namespace

std::expected<std::shared_ptr<WhisperModel>, std::string> load_checked_model(
    const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  const auto started = std::chrono::steady_clock::now();
  // The file is checked before whisper opens it, so that a damaged or incomplete one is refused
  // with a sentence that tells the user what is wrong.
  const auto facts = check_model_file(file);
  if (!facts) {
    logging::warning("local model: " + name + " refused: " + facts.error());
    return std::unexpected(facts.error());
  }
  auto model = WhisperModel::load(file);
  if (!model) {
    logging::error("local model: whisper could not load " + name);
    return std::unexpected(std::move(model.error()));
  }
  char size[32];
  std::snprintf(size, sizeof size, "%.0f MB", static_cast<double>(facts->bytes) / 1e6);
  logging::info("local model: loaded " + name + " (" + size + ", " +
                (facts->size_name.empty() ? std::string("custom size") : facts->size_name) +
                (facts->multilingual ? ", multilingual" : ", English") + ") in " +
                std::to_string(milliseconds(std::chrono::steady_clock::now() - started)) + " ms");
  return std::shared_ptr<WhisperModel>(std::move(*model));
}

LocalEngine::LocalEngine(LocalEngineConfig config)
    : folder_(std::move(config.models_folder)),
      threads_(config.threads > 0 ? config.threads : whisper_threads()),
      keeper_(load_checked_model, config.idle_release) {
  route_whisper_log();
}

std::expected<void, std::string> LocalEngine::prepare(const std::string& model) {
  auto file = model_path(folder_, model);
  if (!file) return std::unexpected(std::move(file.error()));
  // Neither an unsuitable processor nor a missing file is an error here: transcribe() tests both
  // again and returns the sentence for the user then.
  if (cpu_cannot_run_whisper()) return {};
  std::error_code error;
  if (!std::filesystem::is_regular_file(*file, error)) return {};
  keeper_.prepare(*file);
  return {};
}

std::expected<std::string, std::string> LocalEngine::transcribe(
    services::LocalSpeechRequest request) {
  // A cancel from now on ends this take, also while it waits for the model.
  const std::uint64_t epoch = cancel_epoch_.load();
  if (auto refusal = cpu_cannot_run_whisper()) return std::unexpected(std::move(*refusal));
  if (!request.model || request.model->empty()) {
    return std::unexpected("Choose a model for transcribing on this computer on the API tab.");
  }
  auto file = model_path(folder_, *request.model);
  if (!file) return std::unexpected(std::move(file.error()));
  std::error_code error;
  if (!std::filesystem::is_regular_file(*file, error)) {
    return std::unexpected("The model file " + *request.model +
                           " is not on this computer: download it on the API tab.");
  }

  std::vector<float> samples = std::move(request.mono);
  // whisper takes 16 kHz audio only. One second recorded at 48 kHz goes from 48,000 samples to
  // about 16,000; a recording already at that rate is used as it is.
  if (request.sample_rate != kWhisperRate) {
    auto resampled = services::resample_mono(samples, request.sample_rate, kWhisperRate);
    if (!resampled) return std::unexpected("The recording could not be resampled to 16 kHz.");
    samples = std::move(*resampled);
  }

  // Times the wait for the model alone, so the log can tell it apart from whisper's own running
  // time.
  const auto stopped = std::chrono::steady_clock::now();
  // The lease is a local that lives until the function returns, so it covers the whole run.
  auto lease = keeper_.acquire(*file);
  if (!lease) return std::unexpected(std::move(lease.error()));
  const long long waited = milliseconds(std::chrono::steady_clock::now() - stopped);

  const RunOptions options{
      .language = request.language, .prompt = request.prompt, .threads = threads_};
  auto run = lease->model().run(samples, options, cancel_epoch_, epoch);
  if (!run) {
    logging::info("local transcription: " + run.error());
    return std::unexpected(std::move(run.error()));
  }
  // A run without any text is still a success, but is logged as a warning. The log gets counts and
  // times, never the dictated words.
  logging::log(run->text.empty() ? logging::Severity::Warning : logging::Severity::Info,
               "local transcription: " + std::to_string(samples.size()) + " samples, " +
                   std::to_string(threads_) + " threads, whisper_full " +
                   std::to_string(run->full_time.count() / 1000) + " ms, waited " +
                   std::to_string(waited) + " ms for the model, " + std::to_string(run->segments) +
                   " segments (" + std::to_string(run->no_speech_segments) + " without speech), " +
                   std::to_string(logging::character_count(run->text)) + " characters");
  return std::move(run->text);
}

// A take compares against the value it read at its start: one that began at 4 finds 5 and ends,
// while one begun after this call reads 5 and goes on. Calling it with nothing under way has no
// effect.
void LocalEngine::cancel() { cancel_epoch_.fetch_add(1); }

}  // namespace sonorix::local_engine
