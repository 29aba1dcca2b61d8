/*
 * Wires the audio commands to a recording state, a mic test state and an event recorder, so that
 * tests can run commands by name and then inspect the samples and events they left.
 */
#pragma once

#include <optional>
#include <string>

#include "audio/audio_commands.h"
#include "audio/audio_state.h"
#include "call_audio_command.h"
#include "core/command_catalog.h"
#include "core/managed_state.h"
#include "recording_events.h"

namespace sonorix::audio::testing {

// The audio commands bound to a real facility, called as the bridge would call them.
class LiveAudio {
 public:
  explicit LiveAudio(AudioInputFactory make_input) {
    state.manage(audio);
    state.manage(mic_test);
    bind_audio_commands(catalog, std::move(make_input));
  }

  // Ends whatever a test left running, even after a failed assertion, while the states and events
  // are still alive.
  ~LiveAudio() {
    call("stop_recording");
    call("stop_mic_test");
  }

  core::CommandResult call(const std::string& name,
                           const std::optional<std::string>& device_id = std::nullopt) {
    return call_audio_command(catalog, {&events, &state, nullptr}, name, device_id);
  }

  std::size_t sample_count() { return take_snapshot(audio).value().samples.size(); }

  // Members are destroyed in reverse order: the catalog goes first, before the events and states
  // its commands work on.
  AppAudioState audio = make_app_audio_state();
  MicTestState mic_test = make_mic_test_state();
  core::ManagedState state;
  RecordingEvents events;
  core::CommandCatalog catalog;
};

inline bool succeeded(const core::CommandResult& result) {
  // Success means a null value, so a command that returns data, such as the device list, does not
  // count.
  return result.has_value() && result->is_null();
}

}  // namespace sonorix::audio::testing
