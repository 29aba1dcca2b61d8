#include "local_engine/full_params.h"

namespace sonorix::local_engine {

whisper_full_params full_params_for(const RunOptions& options) {
  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  params.n_threads = options.threads;
  params.no_timestamps = true;
  params.print_special = false;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  // A dictation is one request: nothing of the last one is carried into the next.
  params.no_context = true;
  const bool detect = !options.language || options.language->empty() || *options.language == "auto";
  // English-only models ignore the language.
  params.language = detect ? "auto" : options.language->c_str();
  params.detect_language = false;
  params.initial_prompt =
      options.prompt && !options.prompt->empty() ? options.prompt->c_str() : nullptr;
  // The fallback re-decodes a window at higher temperatures when its text looks unlikely: on a
  // dictation that can multiply the wait several times over for a text that is rarely better,
  // and the user can simply dictate again.
  params.temperature_inc = 0.0f;
  return params;
}

float default_no_speech_threshold() {
  return whisper_full_default_params(WHISPER_SAMPLING_GREEDY).no_speech_thold;
}

}  // namespace sonorix::local_engine
