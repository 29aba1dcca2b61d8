/*
 * Runs the polish command: it resolves the provider, builds the prompt, posts a streaming chat
 * request and passes each text piece to the event sink while the reply is still arriving.
 * stream_polish joins the HTTP client to the stream reader and turns every way of failing into one
 * error text; polish_text adds the sink, the log lines and the command result. The callbacks share
 * the reply head and the error texts as locals of stream_polish, so they are valid only during the
 * post call.
 */
#include "services/polish_text.h"

#include <chrono>
#include <exception>

#include "core/event_names.h"
#include "core/json.h"
#include "logging/log.h"
#include "services/step_lines.h"
#include "services/text_decoding.h"
#include "services/url_origin.h"

namespace sonorix::services {

// Bytes that are not valid UTF-8 become replacement characters; the default handler of dump()
// would throw on them. The sorted keys come out as messages, model, stream.
std::string polish_request_body(const std::string& chat_model, const PolishPrompt& prompt) {
  Json system_message = Json::object();
  system_message["role"] = "system";
  system_message["content"] = prompt.system_text;
  Json user_message = Json::object();
  user_message["role"] = "user";
  user_message["content"] = prompt.user_text;
  Json body = Json::object();
  body["model"] = chat_model;
  body["messages"] = Json::array({std::move(system_message), std::move(user_message)});
  body["stream"] = true;
  // nlohmann's objects keep their keys sorted, which gives the ascending order.
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::expected<std::string, std::string> stream_polish(const ProviderConfig& config,
                                                      const PolishPrompt& prompt,
                                                      PolishStreamReader::EmitFn emit) {
  const HttpRequest request{
      .url = config.base_url + "/chat/completions",
      .authorization = "Bearer " + config.api_key,
      .form = {},
      .body = polish_request_body(config.chat_model, prompt),
      .content_type = "application/json",
  };
  PolishStreamReader reader(std::move(emit));
  // Filled by on_head before the first body piece arrives, so on_data can rely on the status.
  // Until then the status is 0, which does not count as success.
  ResponseHead head;
  std::string error_body;
  std::string reader_error;
  const auto sent = config.client->post(
      request, {.on_head = [&head](const ResponseHead& received) { head = received; },
                .on_data =
                    [&](std::string_view chunk) {
                      // The body of a refused request is an error message, not a stream. It is
                      // gathered whole and decoded once the transfer has ended.
                      if (!head.succeeded()) {
                        error_body.append(chunk);
                        return true;
                      }
                      auto read = reader.read_chunk(chunk);
                      // Stored before false is returned: the client then reports only
                      // StoppedByReader, and the switch below takes the actual reason from here.
                      if (!read) reader_error = std::move(read.error());
                      return read.has_value();
                    }});
  if (!sent) {
    const HttpFailure& failure = sent.error();
    // Each stage returns, so the code below the switch runs only after a complete transfer.
    switch (failure.stage) {
      case HttpFailureStage::BuildingForm:
      case HttpFailureStage::BeforeResponse:
        return std::unexpected("Request failed: " + failure.description + " (server " +
                               origin_of(request.url) + ")");
      case HttpFailureStage::Cancelled:
        return std::unexpected(std::string(kCancelledError));
      case HttpFailureStage::StoppedByReader:
        return std::unexpected(std::move(reader_error));
      case HttpFailureStage::ReadingBody:
        if (head.succeeded()) return std::unexpected("Stream error: " + failure.description);
        return std::unexpected(std::string("API Error: "));
    }
  }
  // A completed transfer says nothing about the status: a 401 reply also gets here, with its
  // explanation in `error_body`.
  if (!head.succeeded())
    return std::unexpected("API Error: " + decode_body(error_body, head.content_type));
  // Called only for a complete, successful body, so the remains of a broken transfer are never
  // read as a last line.
  if (auto finished = reader.finish(); !finished) return std::unexpected(finished.error());
  return reader.take_text();
}

core::CommandResult polish_text(const PolishTextArgs& args, core::EventSink* events,
                                const ProviderSetup& setup) {
  const ProviderConfig config = resolve_provider(setup, args.provider, args.api_key, std::nullopt);
  const PolishPrompt prompt =
      build_polish_prompt(args.text, args.preset, args.intensity, args.language, args.vocabulary);
  // Exceptions from the sink become error values here, so they do not unwind through the reader
  // and the HTTP client. The reader puts its own prefix before them: a null sink ends the command
  // with "Failed to emit event: no event sink is attached" at the first piece.
  auto emit = [events](const std::string& piece) -> std::expected<void, std::string> {
    if (events == nullptr) return std::unexpected(std::string("no event sink is attached"));
    try {
      events->emit(core::events::kPolishEvent, Json(piece));
    } catch (const std::exception& error) {
      return std::unexpected(std::string(error.what()));
    }
    return {};
  };
  logging::info(polish_request_line(args.provider, config, args.text, args.preset, args.intensity));
  // A steady clock, so that setting the system time during the request cannot distort the logged
  // duration.
  const auto started = std::chrono::steady_clock::now();
  auto text = stream_polish(config, prompt, std::move(emit));
  if (!text) return core::command_error(std::move(text.error()));
  // An empty text is logged as a warning but is still returned as a successful result.
  logging::log(text->empty() ? logging::Severity::Warning : logging::Severity::Info,
               polish_result_line(*text, std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - started)));
  return Json(std::move(*text));
}

}  // namespace sonorix::services
