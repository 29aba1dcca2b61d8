/*
 * Runs the microphone test and lists the input devices. start_mic_test opens and starts a stream
 * whose callback turns each buffer into a level event, and only then swaps it into the shared
 * record; stop_mic_test takes it out again. Both destroy the old stream after the lock is
 * released. No samples are stored.
 */
#include "audio/mic_test.h"

#include <memory>
#include <utility>

#include "audio/audio_errors.h"
#include "audio/device_choice.h"
#include "audio/event_emit.h"
#include "audio/level_meter.h"
#include "core/event_names.h"
#include "logging/log.h"

namespace sonorix::audio {
namespace {

using platform::AudioInputStream;

platform::InputDataCallback test_data_callback(core::EventSink* events) {
  return [events](std::span<const float> buffer) {
    emit_quietly(events, core::events::kMicTestLevel, Json(mic_test_level(buffer_rms(buffer))));
  };
}

void test_error_callback(const std::string& description) {
  logging::error("Mic test error: " + description);
}

}  // namespace

core::CommandResult start_mic_test(platform::AudioInput& input, const MicTestState& state,
                                   core::EventSink* events,
                                   const std::optional<std::string>& device_id) {
  auto device = select_input_device(input, device_id);
  if (!device) return core::command_error(device.error());
  auto config = input.default_input_config(*device);
  if (!config) return core::command_error(config.error());
  // The data callback reads float samples only, so another format is refused before a stream is
  // opened. A test that already runs goes on, as after the other early returns here.
  if (config->format != platform::SampleFormat::Float32)
    return core::command_error(errors::kUnsupportedFormat);
  auto stream =
      input.open_stream(*device, *config, test_data_callback(events), test_error_callback);
  if (!stream) return core::command_error(stream.error());
  std::unique_ptr<AudioInputStream> fresh = std::move(*stream);
  if (auto started = fresh->start(); !started) return core::command_error(started.error());

  std::unique_ptr<AudioInputStream> previous;
  {
    auto record = state->lock();
    if (!record) return core::command_error(errors::kMicTestLock);  // `fresh` goes with it
    // Both streams run from here until `previous` is destroyed, so levels from the old and the new
    // device can mix for a moment.
    previous = std::exchange((*record)->stream, std::move(fresh));
  }
  return Json();  // `previous` is discarded here, outside the lock
}

core::CommandResult stop_mic_test(const MicTestState& state) {
  std::unique_ptr<AudioInputStream> taken;
  {
    auto record = state->lock();
    if (!record) return core::command_error(errors::kMicTestLock);
    // Null when no test runs; the reset then does nothing and the command still succeeds.
    taken = std::move((*record)->stream);
  }
  taken.reset();
  return Json();
}

core::CommandResult get_audio_devices(platform::AudioInput& input) {
  auto devices = input.input_devices();
  if (!devices) return core::command_error(devices.error());
  Json list = Json::array();
  // Id and name are the same text because select_input_device looks a device up by its name; one
  // without a name could not be chosen and is left out.
  for (const auto& device : *devices)
    if (device.name) list.push_back(Json{{"id", *device.name}, {"name", *device.name}});
  return list;
}

}  // namespace sonorix::audio
