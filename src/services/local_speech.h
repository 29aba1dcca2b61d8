#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonorix::services {

// One take for transcription on this computer (the provider "local").
struct LocalSpeechRequest {
  std::optional<std::string> model;  // a file name in the models folder
  std::vector<float> mono;
  std::uint32_t sample_rate = 0;
  std::optional<std::string> language;
  std::optional<std::string> prompt;  // the user's vocabulary
};

// The speech engine on this computer, given to the services by the module that holds it, so
// that the services need no engine of their own.
class LocalSpeech {
 public:
  virtual ~LocalSpeech() = default;
  // The trimmed text ("" when the engine heard no speech), or a sentence for the user.
  virtual std::expected<std::string, std::string> transcribe(LocalSpeechRequest request) = 0;
  // Ends the transcriptions in progress (they answer "Cancelled").
  virtual void cancel() = 0;
};

// What "polish_text" answers under "local": polish goes to a chat server, never to a cloud row.
inline constexpr std::string_view kLocalPolishNeedsServer =
    "Polishing on this computer needs a chat server: set its address under Custom on the API tab.";

// Whether the identifier selects transcription on this computer ("local", in any case).
bool is_this_computer(const std::optional<std::string>& provider);

}  // namespace sonorix::services
