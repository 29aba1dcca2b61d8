/*
 * Records microphone audio into the shared record and turns finished recordings into numbered
 * takes. start_recording opens a stream whose callback appends each buffer to the samples;
 * stop_recording takes the stream out and destroys it. After that keep_take can copy the samples
 * under a new id, and discard_take drops such a copy. Callback and commands share one lock, so
 * streams are destroyed and the observer is called outside it.
 */
#include "audio/recorder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

#include "audio/audio_errors.h"
#include "audio/device_choice.h"
#include "audio/event_emit.h"
#include "audio/level_meter.h"
#include "core/event_names.h"
#include "logging/log.h"

namespace sonorix::audio {
namespace {

using platform::AudioInputStream;

platform::InputErrorCallback recording_error_callback(core::EventSink* events) {
  return [events](const std::string& description) {
    logging::error("an error occurred on stream: " + description);
    emit_quietly(events, core::events::kAudioError, Json(description));
  };
}

std::string recording_started_line(const std::optional<std::string>& device,
                                   const platform::InputConfig& config) {
  return "Recording: started from \"" + device.value_or("an unnamed device") + "\" at " +
         std::to_string(config.sample_rate) + " Hz, " + std::to_string(config.channels) +
         (config.channels == 1 ? " channel" : " channels");
}

// How long the take that just ended is, from its samples (read under the lock, after the
// stream has delivered its last buffer).
void log_recording_stopped(const AppAudioState& state) {
  double seconds = 0;
  if (auto record = state->lock(); record) {
    const AudioStateRecord& audio = **record;
    // Counts samples of all channels: 48000 Hz with 2 channels makes 96000 a second, so 240000
    // samples last 2.5 s. A channel count of 0 is taken as 1, and a rate of 0 leaves the time at
    // 0.
    const double frames_per_second = double(audio.sample_rate) * std::max<int>(audio.channels, 1);
    if (frames_per_second > 0) seconds = double(audio.samples.size()) / frames_per_second;
  }
  char text[64];
  std::snprintf(text, sizeof text, "Recording: stopped after %.2f s of audio", seconds);
  logging::info(text);
}

}  // namespace

// Capture thread: the level goes out first (also when the record is broken), then the buffer
// is appended under the lock.
platform::InputDataCallback recording_data_callback(AppAudioState state, core::EventSink* events) {
  // The callback holds its own copy of the shared handle, so the record cannot vanish while a
  // buffer is being delivered.
  return [state = std::move(state), events](std::span<const float> buffer) {
    emit_quietly(events, core::events::kAudioLevel, Json(buffer_rms(buffer)));
    try {
      auto record = state->lock();
      if (!record) return;  // broken record: the buffer is dropped
      auto& samples = (*record)->samples;
      samples.insert(samples.end(), buffer.begin(), buffer.end());
    } catch (...) {
      // The append failed under the lock, which has marked the record broken.
    }
  };
}

core::CommandResult start_recording(platform::AudioInput& input, const AppAudioState& state,
                                    core::EventSink* events,
                                    const std::optional<std::string>& device_id) {
  auto device = select_input_device(input, device_id);
  if (!device) return core::command_error(device.error());
  auto config = input.default_input_config(*device);
  if (!config) return core::command_error(config.error());

  std::unique_ptr<AudioInputStream> discard_after_unlock;  // outlives the lock guard below
  RecordingObserver observer;
  {
    // Held from the is_recording test until the new stream is stored, so two starts cannot both
    // open one. Buffers that arrive early wait in the callback for this lock and land after the
    // clear.
    auto record = state->lock();
    if (!record) return core::command_error(errors::kAudioStateLock);
    AudioStateRecord& audio = **record;
    // A second start succeeds without touching the running recording, even if it names another
    // device.
    if (audio.is_recording) return Json();

    // Cleared before the format and the stream are checked, so a start that fails below has
    // already dropped the previous samples; kept takes are not affected.
    audio.samples.clear();
    audio.sample_rate = config->sample_rate;
    audio.channels = config->channels;
    if (config->format != platform::SampleFormat::Float32)
      return core::command_error(errors::kUnsupportedFormat);

    auto stream = input.open_stream(*device, *config, recording_data_callback(state, events),
                                    recording_error_callback(events));
    if (!stream) return core::command_error(stream.error());
    if (auto started = (*stream)->start(); !started) {
      // Moved out so that it is destroyed after unlocking: its end may wait for a callback that is
      // itself waiting for this lock.
      discard_after_unlock = std::move(*stream);
      return core::command_error(started.error());
    }
    discard_after_unlock = std::move(audio.stream);
    audio.stream = std::move(*stream);
    audio.is_recording = true;
    // Copied under the lock and called after it, so the observer may use the audio state itself.
    observer = audio.recording_observer;
  }
  discard_after_unlock.reset();
  if (observer) observer(true);
  logging::info(recording_started_line(device->name, *config));
  return Json();
}

core::CommandResult stop_recording(const AppAudioState& state) {
  std::unique_ptr<AudioInputStream> taken;
  RecordingObserver observer;
  bool was_recording = false;
  {
    auto record = state->lock();
    if (!record) return core::command_error(errors::kAudioStateLock);
    AudioStateRecord& audio = **record;
    // Stream and flag change in one locked step. A second stop finds neither, calls no observer,
    // logs nothing and still succeeds.
    taken = std::move(audio.stream);
    was_recording = audio.is_recording;
    if (audio.is_recording) observer = audio.recording_observer;
    audio.is_recording = false;
  }
  taken.reset();  // waits for a buffer in progress; none is appended afterwards
  if (observer) observer(false);
  if (was_recording) log_recording_stopped(state);
  return Json();
}

core::CommandResult keep_take(const AppAudioState& state) {
  auto record = state->lock();
  if (!record) return core::command_error(errors::kAudioStateLock);
  AudioStateRecord& audio = **record;
  // While the stream runs, the samples are still growing and a copy would be cut short.
  if (audio.is_recording) return core::command_error("The recording is still running");
  // Ids start at 1, which leaves 0 free for parse_take_id to reject.
  const std::uint64_t id = ++audio.takes_made;
  // A copy, so the record's own samples stay readable until the next start. The map is ordered by
  // id, so its first entry is the oldest: with takes 1 to 8 kept, adding 9 lets 1 go.
  audio.takes[id] = AudioSnapshot{audio.samples, audio.sample_rate, audio.channels};
  while (audio.takes.size() > kKeptTakes) audio.takes.erase(audio.takes.begin());
  return Json(std::to_string(id));
}

core::CommandResult discard_take(const AppAudioState& state, const std::string& take) {
  auto record = state->lock();
  if (!record) return core::command_error(errors::kAudioStateLock);
  // Text that is no id, or the id of a take already let go, changes nothing and still succeeds.
  if (const auto id = parse_take_id(take)) (*record)->takes.erase(*id);
  return Json();
}

std::optional<std::uint64_t> parse_take_id(std::string_view text) {
  std::uint64_t id = 0;
  // The whole text must be the number: "12" gives 12, while "12a", " 12", "+12", "0", an empty
  // text and a value too large for 64 bits give nothing.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || id == 0) return std::nullopt;
  return id;
}

}  // namespace sonorix::audio
