#pragma once

#include <optional>
#include <string>

#include "audio/audio_state.h"
#include "core/command_result.h"
#include "services/provider_table.h"

namespace sonorix::services {

struct ProcessAudioArgs {
  std::string api_key;
  std::optional<std::string> language;
  std::optional<std::string> provider;
  std::optional<std::string> stt_model;
  // The user's vocabulary as a spelling hint for the service; absent when it is empty.
  std::optional<std::string> prompt;
  // The model file under the provider "local".
  std::optional<std::string> local_model = std::nullopt;
};

// The body of "process_audio": copies the recording (or the take), folds it to mono, checks it
// holds sound, writes the WAV file and returns the provider's transcript; under the provider
// "local" the engine on this computer transcribes the samples instead.
// `take` names a take kept by "keep_take"; without one, the samples of the last recording.
core::CommandResult process_audio(const audio::AppAudioState& state, const ProcessAudioArgs& args,
                                  const ProviderSetup& setup,
                                  const std::optional<std::string>& take = std::nullopt);

}  // namespace sonorix::services
