#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// "keep_take": keeps a copy of the stopped recording's samples as a take and answers its id, so
// that the next recording may start while this one is still being transcribed. At most
// kKeptTakes are kept; past it the oldest is let go.
core::CommandResult keep_take(const AppAudioState& state);

// "discard_take": lets a kept take go (an unknown id changes nothing).
core::CommandResult discard_take(const AppAudioState& state, const std::string& take);

// A take id as "stop_recording" gives it out; nothing for any other text.
std::optional<std::uint64_t> parse_take_id(std::string_view text);

// The recording stream's data callback: sends the buffer's level, then appends the buffer.
platform::InputDataCallback recording_data_callback(AppAudioState state, core::EventSink* events);

}  // namespace sonorix::audio
