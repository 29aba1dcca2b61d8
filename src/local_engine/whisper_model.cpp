/*
 * Owns a whisper context from load to destructor and runs transcriptions on it. run holds
 * run_mutex_ until the segments are read, because whisper_full leaves its results in the context,
 * where the next run would overwrite them. Cancelling works by a counter that the caller changes;
 * it is compared before, during and after whisper_full.
 */
#include "local_engine/whisper_model.h"

#include <whisper.h>

#include "local_engine/full_params.h"

namespace sonorix::local_engine {
namespace {

// Any change of the counter cancels, so nothing has to be reset: going from 4 to 5 stops the runs
// that started at 4, and one started at 5 goes on.
struct CancelWatch {
  const std::atomic<std::uint64_t>* cancel;
  std::uint64_t at_start;
};

// Polled by whisper.cpp inside the encoder and the decoder.
bool should_abort(void* data) {
  const auto* watch = static_cast<const CancelWatch*>(data);
  return watch->cancel->load(std::memory_order_relaxed) != watch->at_start;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Without this return, text of nothing but white space would call substr with npos, which
  // throws.
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::expected<std::unique_ptr<WhisperModel>, std::string> WhisperModel::load(
    const std::filesystem::path& file) {
  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = false;
  whisper_context* context = whisper_init_from_file_with_params(file.c_str(), params);
  if (context == nullptr) {
    return std::unexpected("The model file " + file.filename().string() +
                           " could not be loaded: see the log for whisper's reason.");
  }
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<WhisperModel>(new WhisperModel(context));
}

WhisperModel::~WhisperModel() { whisper_free(context_); }

bool WhisperModel::multilingual() const { return whisper_is_multilingual(context_) != 0; }

std::expected<WhisperRun, std::string> WhisperModel::run(std::span<const float> samples,
                                                         const RunOptions& options,
                                                         const std::atomic<std::uint64_t>& cancel,
                                                         std::uint64_t cancel_at_start) {
  std::lock_guard lock(run_mutex_);
  CancelWatch watch{&cancel, cancel_at_start};
  // The starting value comes from the caller, so a cancel that arrived while this call waited for
  // the mutex counts too.
  if (should_abort(&watch)) return std::unexpected(kRunCancelled);
  whisper_full_params params = full_params_for(options);
  params.abort_callback = should_abort;
  // `watch` lives on this stack frame, which is enough because whisper_full returns before the
  // frame ends.
  params.abort_callback_user_data = &watch;
  const float no_speech_threshold = params.no_speech_thold;

  const auto started = std::chrono::steady_clock::now();
  const int status =
      whisper_full(context_, params, samples.data(), static_cast<int>(samples.size()));
  WhisperRun run;
  run.full_time = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  // Comes before the status test, as an aborted run also gives a non-zero status and would be
  // reported as a failure. A cancel just after the end discards the text too.
  if (should_abort(&watch)) return std::unexpected(kRunCancelled);
  if (status != 0) {
    return std::unexpected("Transcribing on this computer failed (whisper error " +
                           std::to_string(status) + ").");
  }

  std::string text;
  run.segments = whisper_full_n_segments(context_);
  for (int i = 0; i < run.segments; ++i) {
    if (whisper_full_get_segment_no_speech_prob(context_, i) > no_speech_threshold) {
      // Dropped segments stay in run.segments: five segments with two dropped give 5 and 2.
      ++run.no_speech_segments;
      continue;
    }
    text += whisper_full_get_segment_text(context_, i);
  }
  run.text = trimmed(text);
  return run;
}

}  // namespace sonorix::local_engine
