#pragma once

#include <memory>

namespace sonorix::platform {

// The two short sounds that tell the user a recording began and ended.
enum class Cue { Start, Stop };

// Plays the cues through the system's sound output. Getting them ready there happens in the
// background; playing never waits for the sound server: a cue that cannot be played right now
// is left out.
class CueOutput {
 public:
  virtual ~CueOutput() = default;
  // Plays `cue` from its start at `volume` (0 < volume <= 1, linear amplitude); the same cue
  // still playing is cut off. Callable from any thread.
  virtual void play(Cue cue, double volume) = 0;
};

// This platform's cue output, which starts getting the cues ready at once.
std::unique_ptr<CueOutput> make_cue_output();

}  // namespace sonorix::platform
