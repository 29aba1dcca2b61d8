#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/provider_table.h"

namespace sonorix::services {

// The log lines of the network steps. They name the provider, the model, sizes, lengths and
// times; never the key, the audio's words or the text (every line also goes through
// logging::redact with the call's key, so not even a provider's echo of it gets through).

// "Transcription: 2.50 s of audio (16000 Hz, WAV of 80044 bytes) to groq, model whisper-1"
std::string transcription_request_line(const std::optional<std::string>& provider,
                                       const ProviderConfig& config, std::size_t wav_bytes,
                                       std::size_t samples, std::uint32_t sample_rate);
// "Transcription: 42 characters after 690 ms", or the warning that the transcript is empty.
std::string transcription_result_line(std::string_view transcript,
                                      std::chrono::milliseconds elapsed);

// "Polish: 42 characters to groq, model llama-3.3-70b-versatile, preset formal, intensity 3"
std::string polish_request_line(const std::optional<std::string>& provider,
                                const ProviderConfig& config, std::string_view text,
                                const std::optional<std::string>& preset,
                                std::optional<std::uint8_t> intensity);
// "Polish: 45 characters after 1520 ms", or "Polish: the reply had no text after 300 ms".
std::string polish_result_line(std::string_view polished, std::chrono::milliseconds elapsed);

// One HTTP exchange: "HTTP POST http://127.0.0.1:11434/v1/audio/transcriptions: 401 after 12 ms",
// or "...: no reply after 3 ms: network error: …". The URL loses any user name, password, query
// and fragment.
struct HttpOutcome {
  long status = 0;                     // 0: no reply arrived
  std::optional<std::string> failure;  // the transport's reason when the exchange failed
};
std::string http_exchange_line(std::string_view method, std::string_view url,
                               const HttpOutcome& outcome, std::chrono::milliseconds elapsed,
                               std::string_view authorization);

// The URL as the log shows it: scheme, host, port and path only.
std::string loggable_url(std::string_view url);

}  // namespace sonorix::services
