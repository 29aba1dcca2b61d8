#pragma once

namespace sonorix::local_engine {

// The threads whisper_full runs on: one per processor up to eight (measured on a 15-core
// machine: a dictation got faster up to about eight threads and no faster beyond).
int whisper_threads();

}  // namespace sonorix::local_engine
