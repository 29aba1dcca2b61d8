#pragma once

#include <functional>
#include <memory>

#include "core/command_catalog.h"
#include "platform/audio_input.h"

namespace sonorix::audio {

using AudioInputFactory = std::function<std::unique_ptr<platform::AudioInput>()>;

// What else a recording's start and end set going (the HTTP helper's hold, for one); called on
// the interface thread after the start succeeded, and after the stop.
struct RecordingHooks {
  std::function<void()> started;
  std::function<void()> stopped;
};

// Binds "start_recording", "stop_recording", "start_mic_test", "stop_mic_test" and
// "get_audio_devices". The audio input facility is created on the first command that needs
// it, so start-up never touches the audio server.
void bind_audio_commands(core::CommandCatalog& catalog, RecordingHooks hooks = {});
void bind_audio_commands(core::CommandCatalog& catalog, AudioInputFactory make_input,
                         RecordingHooks hooks = {});

}  // namespace sonorix::audio
