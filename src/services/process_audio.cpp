/*
 * Turns a recording into a transcript: the samples are fetched and folded to mono, then take one
 * of two routes picked by the provider argument. The local route hands the raw samples to the
 * speech engine; the other resolves a provider, fits the samples to the upload limit, encodes a
 * WAV and posts it. Buffers are moved from step to step, so sizes and rates have to be read before
 * the move. Each step that fails ends the command with its own error text.
 */
#include "services/process_audio.h"

#include <chrono>

#include "audio/recorder.h"
#include "logging/log.h"
#include "services/step_lines.h"
#include "services/transcription.h"
#include "services/upload_audio.h"
#include "services/wav_encoding.h"

namespace sonorix::services {
namespace {

constexpr const char* kNoSpeech = "No speech detected in the recording";

// The steady clock keeps the result from going negative when the wall clock is changed; fractions
// are cut, so 690.9 ms gives 690.
std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

struct MonoTake {
  std::vector<float> mono;
  std::uint32_t sample_rate;
};

// The recording (or the kept take) folded to mono, or the error that ends the command.
std::expected<MonoTake, std::string> mono_take(const audio::AppAudioState& state,
                                               const std::optional<std::string>& take) {
  std::optional<audio::AudioSnapshot> snapshot;
  if (take) {
    // A name that doesn't parse and an id that has no take both leave `snapshot` empty, so they
    // share one error.
    const std::optional<std::uint64_t> id = audio::parse_take_id(*take);
    if (id) snapshot = audio::take_snapshot(state, *id);
    if (!snapshot) return std::unexpected("This recording is no longer kept");
  } else {
    snapshot = audio::take_snapshot(state);
    if (!snapshot) return std::unexpected("Failed to lock audio state");
  }
  if (snapshot->samples.empty()) return std::unexpected("No audio recorded");
  // One channel is already mono: the copy is taken over instead of copied again.
  std::vector<float> mono = snapshot->channels < 2
                                ? std::move(snapshot->samples)
                                : downmix_to_mono(snapshot->samples, snapshot->channels);
  // Only `samples` may have been moved from above, so the rate can still be read.
  return MonoTake{std::move(mono), snapshot->sample_rate};
}

core::CommandResult transcribe_on_this_computer(MonoTake take, const ProcessAudioArgs& args,
                                                LocalSpeech& speech) {
  auto text = speech.transcribe({.model = args.local_model,
                                 .mono = std::move(take.mono),
                                 .sample_rate = take.sample_rate,
                                 .language = args.language,
                                 .prompt = args.prompt});
  if (!text) return core::command_error(std::move(text.error()));
  // An empty transcript is an error here, whereas the provider route returns it as a successful
  // empty string.
  if (text->empty()) return core::command_error(kNoSpeech);
  return Json(std::move(*text));
}

}  // namespace

core::CommandResult process_audio(const audio::AppAudioState& state, const ProcessAudioArgs& args,
                                  const ProviderSetup& setup,
                                  const std::optional<std::string>& take) {
  auto recorded = mono_take(state, take);
  if (!recorded) return core::command_error(std::move(recorded.error()));

  if (is_this_computer(args.provider)) {
    // Tested before the engine, so a silent take gives the same answer whether or not an engine is
    // present.
    if (is_silent(recorded->mono)) return core::command_error(kNoSpeech);
    if (!setup.local_speech) {
      return core::command_error("Transcribing on this computer is not part of this build.");
    }
    return transcribe_on_this_computer(std::move(*recorded), args, *setup.local_speech);
  }

  const ProviderConfig config =
      resolve_provider(setup, args.provider, args.api_key, args.stt_model);
  if (is_silent(recorded->mono)) return core::command_error(kNoSpeech);
  // The result carries its own rate, which may differ from the recorded one. Everything below must
  // read `upload`, since the recorded samples are moved away here.
  const UploadAudio upload = fit_upload_limit(std::move(recorded->mono), recorded->sample_rate);
  auto wav = encode_wav(upload.mono, upload.sample_rate);
  if (!wav) return core::command_error("Failed to finalize WAV: " + wav.error());

  // Has to run before the upload, which moves the WAV out and with it the size reported here.
  logging::info(transcription_request_line(args.provider, config, wav->size(), upload.mono.size(),
                                           upload.sample_rate));
  const auto started = std::chrono::steady_clock::now();
  auto text = transcribe_audio(config, std::move(*wav), {args.language, args.prompt});
  if (!text) return core::command_error(std::move(text.error()));
  // Only the severity marks an empty transcript. The line is built before `text` is moved into the
  // answer.
  logging::log(text->empty() ? logging::Severity::Warning : logging::Severity::Info,
               transcription_result_line(*text, since(started)));
  return Json(std::move(*text));
}

}  // namespace sonorix::services
