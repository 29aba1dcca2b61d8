#pragma once

namespace sonorix::local_engine {

// Sends whisper.cpp's and ggml's log lines to Sonorix's log ("whisper: ..."), instead of standard
// error; debug lines are left out. Safe to call more than once.
void route_whisper_log();

}  // namespace sonorix::local_engine
