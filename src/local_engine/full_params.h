#pragma once

#include <whisper.h>

#include "local_engine/run_options.h"

namespace sonorix::local_engine {

// whisper_full's parameters for a dictation: greedy decoding without timestamps or printing,
// the language (detection when none is given), the vocabulary as the initial prompt, and no
// temperature fallback. The returned parameters point into `options`, which must outlive them.
whisper_full_params full_params_for(const RunOptions& options);

// whisper.cpp's own default no-speech threshold (0.6 in 1.9.1). A generated test model cannot
// tell what a better threshold would be, so the default is kept.
float default_no_speech_threshold();

}  // namespace sonorix::local_engine
