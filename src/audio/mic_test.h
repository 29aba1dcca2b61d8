#pragma once

#include <optional>
#include <string>

#include "audio/audio_state.h"
#include "core/command_result.h"
#include "core/event_sink.h"
#include "platform/audio_input.h"

namespace sonorix::audio {

// "start_mic_test": measures `device_id` (or the default microphone) and sends
// "mic-test-level" for every buffer. Replaces a running test only once the new one runs.
core::CommandResult start_mic_test(platform::AudioInput& input, const MicTestState& state,
                                   core::EventSink* events,
                                   const std::optional<std::string>& device_id);

// "stop_mic_test".
core::CommandResult stop_mic_test(const MicTestState& state);

// "get_audio_devices": [{"id": name, "name": name}, ...] in the facility's order.
core::CommandResult get_audio_devices(platform::AudioInput& input);

}  // namespace sonorix::audio
