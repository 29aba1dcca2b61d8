/*
 * Maps a provider identifier to the base URL, models and HTTP client of one call. Identifiers are
 * lower-cased first, then matched against fixed rows, and whatever matches none lands on the Groq
 * row. That includes "local", which has no row here, so callers must ask is_this_computer before
 * resolving.
 */
#include "services/provider_table.h"

#include "services/unicode_lower.h"

namespace sonorix::services {
namespace {

// Borrows the URL from the setup, so a row must not outlive it; the resolved config takes a copy.
struct ProviderRow {
  const std::string* base_url;
  const char* default_stt_model;
  std::string chat_model;
};

// `identifier` lower-cased.
bool names_local_row(const std::string& identifier) {
  return identifier == "custom" || identifier == "ollama";
}

ProviderRow select_row(const ProviderSetup& setup, const std::string& identifier) {
  const ProviderEndpoints& endpoints = setup.endpoints;
  if (identifier == "openai") return {&endpoints.openai, "whisper-1", "gpt-4o-mini"};
  if (names_local_row(identifier)) return {&endpoints.local, "whisper", setup.custom_chat_model};
  return {&endpoints.groq, "whisper-large-v3-turbo", "llama-3.1-8b-instant"};
}

}  // namespace

bool is_this_computer(const std::optional<std::string>& provider) {
  return provider && unicode_lower(*provider) == "local";
}

bool is_local_provider(const std::string& provider) {
  return names_local_row(unicode_lower(provider));
}

ProviderConfig resolve_provider(const std::optional<std::string>& provider,
                                const std::string& api_key,
                                const std::optional<std::string>& stt_model) {
  // Built once on the first call and reused by later ones.
  static const ProviderSetup compiled_in;
  return resolve_provider(compiled_in, provider, api_key, stt_model);
}

ProviderConfig resolve_provider(const ProviderSetup& setup,
                                const std::optional<std::string>& provider,
                                const std::string& api_key,
                                const std::optional<std::string>& stt_model) {
  // Only an absent provider is replaced by "groq"; a present but empty one reaches the Groq row by
  // matching nothing.
  const std::string identifier = unicode_lower(provider.value_or("groq"));
  const ProviderRow row = select_row(setup, identifier);
  return ProviderConfig{
      .base_url = *row.base_url,
      .api_key = api_key,
      .stt_model = stt_model.value_or(row.default_stt_model),
      .chat_model = row.chat_model,
      .client = setup.client(),
  };
}

}  // namespace sonorix::services
