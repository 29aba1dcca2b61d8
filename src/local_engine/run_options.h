#pragma once

#include <optional>
#include <string>

namespace sonorix::local_engine {

// What one transcription asks of whisper.cpp.
struct RunOptions {
  // A language code ("en", "de", ...); none or "auto" lets a multilingual model detect it.
  std::optional<std::string> language;
  // The user's vocabulary, given to the decoder as the text before the take.
  std::optional<std::string> prompt;
  int threads = 4;
};

}  // namespace sonorix::local_engine
