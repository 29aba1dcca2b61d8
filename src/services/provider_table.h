#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/http_client.h"
#include "services/local_speech.h"

namespace sonorix::services {

// The base URLs of the three provider rows, without a trailing slash.
struct ProviderEndpoints {
  std::string groq = "https://api.groq.com/openai/v1";
  std::string openai = "https://api.openai.com/v1";
  std::string local = "http://localhost:11434/v1";
};

// Where requests go and which HTTP client sends them. Production uses the compiled-in base
// URLs and the process's shared client; tests point the rows at a local server.
struct ProviderSetup {
  ProviderEndpoints endpoints;
  // The chat model that polishes under the custom server.
  std::string custom_chat_model = "llama3";
  std::function<std::shared_ptr<HttpClient>()> client = shared_http_client;
  // Transcription on this computer; absent in builds and tests without the engine.
  std::shared_ptr<LocalSpeech> local_speech = nullptr;
};

// One command call's view of its provider.
struct ProviderConfig {
  std::string base_url;
  std::string api_key;
  std::string stt_model;
  std::string chat_model;
  std::shared_ptr<HttpClient> client;
};

// Whether the identifier selects the row of the server on the user's own machine ("custom", or
// "ollama"), in any case.
bool is_local_provider(const std::string& provider);

// Never fails: an unknown or absent identifier selects the Groq row.
ProviderConfig resolve_provider(const std::optional<std::string>& provider,
                                const std::string& api_key,
                                const std::optional<std::string>& stt_model);

ProviderConfig resolve_provider(const ProviderSetup& setup,
                                const std::optional<std::string>& provider,
                                const std::string& api_key,
                                const std::optional<std::string>& stt_model);

}  // namespace sonorix::services
