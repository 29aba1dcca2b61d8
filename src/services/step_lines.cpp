/*
 * Builds the text of the log lines for transcription, polishing and HTTP exchanges; writing them
 * is left to the callers. Lines that include names, URLs or failure texts from outside are
 * assembled in full and then redacted, so a key is caught wherever it ended up. The result lines
 * hold only lengths and times and skip that step. URLs are additionally stripped of credentials,
 * query and fragment before they enter a line.
 */
#include "services/step_lines.h"

#include <cstdio>

#include "logging/log_line.h"
#include "logging/redaction.h"

namespace sonorix::services {
namespace {

std::string milliseconds(std::chrono::milliseconds elapsed) {
  return std::to_string(elapsed.count()) + " ms";
}

// An absent or empty provider is shown as "groq", the row it resolves to. Another name is shown as
// the caller wrote it, even if it is unknown and resolves to Groq too.
std::string provider_and_model(const std::optional<std::string>& provider,
                               const std::string& model) {
  return (provider && !provider->empty() ? *provider : std::string("groq")) + ", model " + model;
}

std::string characters(std::string_view text) {
  const std::size_t count = logging::character_count(text);
  return std::to_string(count) + (count == 1 ? " character" : " characters");
}

}  // namespace

std::string transcription_request_line(const std::optional<std::string>& provider,
                                       const ProviderConfig& config, std::size_t wav_bytes,
                                       std::size_t samples, std::uint32_t sample_rate) {
  char seconds[32];
  // A zero rate would divide by zero, so it prints 0.00. Otherwise 40000 samples at 16000 Hz print
  // 2.50.
  std::snprintf(seconds, sizeof seconds, "%.2f",
                sample_rate == 0 ? 0.0 : static_cast<double>(samples) / sample_rate);
  return logging::redact("Transcription: " + std::string(seconds) + " s of audio (" +
                             std::to_string(sample_rate) + " Hz, WAV of " +
                             std::to_string(wav_bytes) + " bytes) to " +
                             provider_and_model(provider, config.stt_model),
                         {config.api_key});
}

std::string transcription_result_line(std::string_view transcript,
                                      std::chrono::milliseconds elapsed) {
  if (transcript.empty())
    return "Transcription: the reply had no text after " + milliseconds(elapsed);
  return "Transcription: " + characters(transcript) + " after " + milliseconds(elapsed);
}

std::string polish_request_line(const std::optional<std::string>& provider,
                                const ProviderConfig& config, std::string_view text,
                                const std::optional<std::string>& preset,
                                std::optional<std::uint8_t> intensity) {
  std::string line =
      "Polish: " + characters(text) + " to " + provider_and_model(provider, config.chat_model);
  if (preset) line += ", preset " + *preset;
  // to_string widens the 8-bit number to int, so 3 is logged as the digit; appending the value
  // itself would add a control character.
  if (intensity) line += ", intensity " + std::to_string(*intensity);
  return logging::redact(line, {config.api_key});
}

std::string polish_result_line(std::string_view polished, std::chrono::milliseconds elapsed) {
  if (polished.empty()) return "Polish: the reply had no text after " + milliseconds(elapsed);
  return "Polish: " + characters(polished) + " after " + milliseconds(elapsed);
}

std::string loggable_url(std::string_view url) {
  std::string_view rest = url;
  std::string scheme;
  if (const auto colon = rest.find("://"); colon != std::string_view::npos) {
    scheme = std::string(rest.substr(0, colon + 3));
    rest.remove_prefix(colon + 3);
  }
  // Cut first, so that a '/' or '@' inside the query can't be taken for part of the authority
  // below.
  if (const auto end = rest.find_first_of("?#"); end != std::string_view::npos)
    rest = rest.substr(0, end);
  const auto authority_end = rest.find('/');
  const std::string_view authority = rest.substr(0, authority_end);
  // The last '@' counts, because a password may hold one itself. An '@' in the path lies outside
  // `authority` and stays.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    rest.remove_prefix(at + 1);
  return scheme + std::string(rest);
}

std::string http_exchange_line(std::string_view method, std::string_view url,
                               const HttpOutcome& outcome, std::chrono::milliseconds elapsed,
                               std::string_view authorization) {
  std::string line = "HTTP " + std::string(method) + " " + loggable_url(url) + ": ";
  if (outcome.status != 0)
    line += std::to_string(outcome.status) + " after " + milliseconds(elapsed);
  else
    line += "no reply after " + milliseconds(elapsed);
  // Not limited to exchanges without a reply: a status followed by a failure gives "200 after 12
  // ms: " and the reason.
  if (outcome.failure) line += ": " + *outcome.failure;
  std::string_view token = authorization;
  // Redacts the bare token, so it is also found where it appears without the "Bearer " prefix.
  if (token.starts_with("Bearer ")) token.remove_prefix(7);
  return logging::redact(line, {token});
}

}  // namespace sonorix::services
