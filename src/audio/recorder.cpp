#include "audio/recorder.h"

#include <charconv>
#include <cstdio>
#include <memory>

#include "audio/audio_errors.h"
#include "audio/device_choice.h"
#include "audio/event_emit.h"
#include "audio/level_meter.h"
#include "core/event_names.h"

namespace sonorix::audio {
namespace {

using platform::AudioInputStream;

platform::InputErrorCallback recording_error_callback(core::EventSink* events) {
  return [events](const std::string& description) {
    std::string line = "an error occurred on stream: " + description + "\n";
    std::fputs(line.c_str(), stderr);
    emit_quietly(events, core::events::kAudioError, Json(description));
  };
}

}  // namespace

// Capture thread: the level goes out first (also when the record is broken), then the buffer
// is appended under the lock.
platform::InputDataCallback recording_data_callback(AppAudioState state, core::EventSink* events) {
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
    auto record = state->lock();
    if (!record) return core::command_error(errors::kAudioStateLock);
    AudioStateRecord& audio = **record;
    if (audio.is_recording) return Json();

    audio.samples.clear();
    audio.sample_rate = config->sample_rate;
    audio.channels = config->channels;
    if (config->format != platform::SampleFormat::Float32)
      return core::command_error(errors::kUnsupportedFormat);

    auto stream = input.open_stream(*device, *config, recording_data_callback(state, events),
                                    recording_error_callback(events));
    if (!stream) return core::command_error(stream.error());
    if (auto started = (*stream)->start(); !started) {
      discard_after_unlock = std::move(*stream);
      return core::command_error(started.error());
    }
    discard_after_unlock = std::move(audio.stream);
    audio.stream = std::move(*stream);
    audio.is_recording = true;
    observer = audio.recording_observer;
  }
  discard_after_unlock.reset();
  if (observer) observer(true);
  return Json();
}

core::CommandResult stop_recording(const AppAudioState& state) {
  std::unique_ptr<AudioInputStream> taken;
  RecordingObserver observer;
  {
    auto record = state->lock();
    if (!record) return core::command_error(errors::kAudioStateLock);
    AudioStateRecord& audio = **record;
    taken = std::move(audio.stream);
    if (audio.is_recording) observer = audio.recording_observer;
    audio.is_recording = false;
  }
  taken.reset();  // waits for a buffer in progress; none is appended afterwards
  if (observer) observer(false);
  return Json();
}

core::CommandResult keep_take(const AppAudioState& state) {
  auto record = state->lock();
  if (!record) return core::command_error(errors::kAudioStateLock);
  AudioStateRecord& audio = **record;
  if (audio.is_recording) return core::command_error("The recording is still running");
  const std::uint64_t id = ++audio.takes_made;
  audio.takes[id] = AudioSnapshot{audio.samples, audio.sample_rate, audio.channels};
  while (audio.takes.size() > kKeptTakes) audio.takes.erase(audio.takes.begin());
  return Json(std::to_string(id));
}

core::CommandResult discard_take(const AppAudioState& state, const std::string& take) {
  auto record = state->lock();
  if (!record) return core::command_error(errors::kAudioStateLock);
  if (const auto id = parse_take_id(take)) (*record)->takes.erase(*id);
  return Json();
}

std::optional<std::uint64_t> parse_take_id(std::string_view text) {
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || id == 0) return std::nullopt;
  return id;
}

}  // namespace sonorix::audio
