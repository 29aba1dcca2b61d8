#pragma once

#include <memory>

#include "core/command_catalog.h"
#include "platform/cue_output.h"

namespace sonorix::audio {

// Binds "play_cue": {cue: "start" | "stop", volume: 0..1}. The page decides when a cue plays;
// the core plays it through `output`. A volume of 0 or below plays nothing, one above 1 plays
// at full volume. Without an output, this platform's is made at once, so that the cues are
// ready on the sound server before the first dictation.
void bind_cue_commands(core::CommandCatalog& catalog);
void bind_cue_commands(core::CommandCatalog& catalog, std::shared_ptr<platform::CueOutput> output);

}  // namespace sonorix::audio
