#pragma once

namespace sonorix::local_engine {

// The threads whisper_full runs on: one per processor, at most four. Measured on a shared
// 15-core machine (a base-sized model, a 5 s take): 1 thread 10.6 s, 2 8.9 s, 3 5.0 s, 4 4.4 s,
// 5 3.8 s, and from 6 on anything between 3.5 and 11.8 s: ggml's threads wait for each other
// at every step, so a thread that another program preempts holds all of them up. Four is also
// whisper.cpp's own default.
int whisper_threads(unsigned processors);
// The same for this computer's processors.
int whisper_threads();

}  // namespace sonorix::local_engine
