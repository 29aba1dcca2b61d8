#pragma once

#include <functional>
#include <memory>

#include "core/command_catalog.h"
#include "platform/audio_input.h"

namespace sonorix::audio {

using AudioInputFactory = std::function<std::unique_ptr<platform::AudioInput>()>;

// Binds "start_recording", "stop_recording", "start_mic_test", "stop_mic_test" and
// "get_audio_devices". The audio input facility is created on the first command that needs
// it, so start-up never touches the audio server.
void bind_audio_commands(core::CommandCatalog& catalog);
void bind_audio_commands(core::CommandCatalog& catalog, AudioInputFactory make_input);

}  // namespace sonorix::audio
