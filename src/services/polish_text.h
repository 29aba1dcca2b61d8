#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/command_result.h"
#include "core/event_sink.h"
#include "services/polish_prompt.h"
#include "services/polish_stream_reader.h"
#include "services/provider_table.h"

namespace sonorix::services {

struct PolishTextArgs {
  std::string text;
  std::string api_key;
  std::optional<std::string> language;
  std::optional<std::string> provider;
  std::optional<std::string> preset;
  std::optional<std::uint8_t> intensity;
  // The user's vocabulary as one list of terms; absent when it is empty.
  std::optional<std::string> vocabulary;
};

// The chat request body: compact, keys in ascending order, streaming on.
std::string polish_request_body(const std::string& chat_model, const PolishPrompt& prompt);

// Sends the streaming chat request and returns the whole rewritten text; every piece goes to
// `emit` as soon as its line is complete. The error is the command's error text.
std::expected<std::string, std::string> stream_polish(const ProviderConfig& config,
                                                      const PolishPrompt& prompt,
                                                      PolishStreamReader::EmitFn emit);

// The body of "polish_text": pieces are sent to the page as "polish-event".
core::CommandResult polish_text(const PolishTextArgs& args, core::EventSink* events,
                                const ProviderSetup& setup);

}  // namespace sonorix::services
