#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "services/provider_table.h"

namespace sonorix::services {

// The "text" member of a speech-to-text reply. Strict: one JSON object, only whitespace after
// it, "text" present once and a string. The error is the reader's description.
std::expected<std::string, std::string> parse_transcription_reply(std::string_view body);

// What the upload says beside the audio: the spoken language, and the spelling hint (the user's
// vocabulary, which the services read as text that came before the recording). Empty or absent
// members are left out of the form.
struct TranscriptionHints {
  std::optional<std::string> language;
  std::optional<std::string> prompt;
};

// Uploads a WAV file to the provider's "/audio/transcriptions" and returns the transcript, or
// the command's error text.
std::expected<std::string, std::string> transcribe_audio(const ProviderConfig& config,
                                                         std::string wav,
                                                         const TranscriptionHints& hints);

}  // namespace sonorix::services
