#pragma once

#include <optional>
#include <string>

#include "services/provider_table.h"

namespace sonorix::services {

// What the provider's model listing said to a key.
enum class ConnectionOutcome {
  Success,      // the listing accepted the key
  Reachable,    // a custom server without a listing (404): it answers, the key is not checked
  Rejected,     // the listing answered with another status
  Unreachable,  // no answer: the server could not be reached or the transfer failed
};

struct ConnectionVerdict {
  ConnectionOutcome outcome = ConnectionOutcome::Unreachable;
  // Rejected: the reply body; Unreachable: the transport's error. Never holds the key.
  std::string detail;
  // Success with a model asked for: whether the listing names it. Empty when no model was asked
  // for or the reply is not an OpenAI-style listing ({"data": [{"id": ...}, ...]}).
  std::optional<bool> model_listed = std::nullopt;
};

// Whether an OpenAI-style model listing names `model`; empty when the body is not such a listing.
std::optional<bool> listing_names_model(const std::string& body, const std::string& model);

// The listing that checks a key. Under a custom server it is always that server's own, so its
// key never leaves for a third party; otherwise Groq's key prefix goes to Groq's listing and any
// other key to OpenAI's, whichever of the two is selected.
std::string listing_url(const ProviderEndpoints& endpoints, const std::string& provider,
                        const std::string& api_key);

// Sends the listing GET with the key, through the same client as the transcription, and when
// a model is given looks it up in the listing; stores nothing.
ConnectionVerdict test_connection(const ProviderSetup& setup, const std::string& provider,
                                  const std::string& api_key,
                                  const std::optional<std::string>& model = std::nullopt);

}  // namespace sonorix::services
