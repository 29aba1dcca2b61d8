#pragma once

#include <optional>
#include <string>

#include "audio/audio_state.h"
#include "core/command_result.h"
#include "core/event_sink.h"
#include "platform/audio_input.h"

namespace sonorix::audio {

// "start_recording": records `device_id` (or the default microphone) into `state`, sending
// "audio-level" for every buffer and "audio-error" for every stream failure. A call during a
// recording succeeds and changes nothing.
core::CommandResult start_recording(platform::AudioInput& input, const AppAudioState& state,
                                    core::EventSink* events,
                                    const std::optional<std::string>& device_id);

// "stop_recording": ends the recording; when it returns the samples are final.
core::CommandResult stop_recording(const AppAudioState& state);

// The recording stream's data callback: sends the buffer's level, then appends the buffer.
platform::InputDataCallback recording_data_callback(AppAudioState state, core::EventSink* events);

}  // namespace sonorix::audio
