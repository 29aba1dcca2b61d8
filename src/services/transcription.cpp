/*
 * Uploads a WAV as a multipart form and reduces the reply to its transcript or one error text.
 * While the client posts, its callbacks collect the response head and body in local variables.
 * Transport failures are judged first, then the HTTP status, and only a successful reply reaches
 * the strict JSON reader. The prefix of an error text tells which of these stages failed, except
 * for a cancelled call, which returns the shared cancel text alone.
 */
#include "services/transcription.h"

#include "core/json.h"
#include "services/text_decoding.h"
#include "services/url_origin.h"

namespace sonorix::services {
namespace {

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

std::vector<FormPart> transcription_form(const ProviderConfig& config, std::string wav,
                                         const TranscriptionHints& hints) {
  std::vector<FormPart> form;
  // Takes over the WAV bytes without copying them; the file name and type given here mark this
  // part as a file, while the others are plain fields.
  form.push_back({"file", std::move(wav), "audio.wav", "audio/wav"});
  form.push_back({"model", config.stt_model, std::nullopt, std::nullopt});
  form.push_back({"response_format", "json", std::nullopt, std::nullopt});
  if (present(hints.language))
    form.push_back({"language", *hints.language, std::nullopt, std::nullopt});
  if (present(hints.prompt)) form.push_back({"prompt", *hints.prompt, std::nullopt, std::nullopt});
  return form;
}

}  // namespace

std::expected<std::string, std::string> parse_transcription_reply(std::string_view body) {
  // Repeated keys are counted during parsing, because the finished object holds just one value per
  // key and would hide them.
  int text_members = 0;
  const Json::parser_callback_t count_text = [&text_members](int depth, Json::parse_event_t event,
                                                             Json& parsed) {
    // Depth 1 means the keys of the outermost object, so {"text":"a","x":{"text":"b"}} counts one
    // and is accepted.
    if (event == Json::parse_event_t::key && depth == 1 && parsed == "text") ++text_members;
    return true;
  };
  Json reply;
  try {
    reply = Json::parse(body, count_text);
  } catch (const Json::exception& error) {
    return std::unexpected(error.what());
  }
  // Valid JSON such as an array or a bare string gets this far, and the member lookup below needs
  // an object.
  if (!reply.is_object()) return std::unexpected("invalid type: expected a JSON object");
  if (text_members > 1) return std::unexpected("duplicate field `text`");
  const auto text = reply.find("text");
  if (text == reply.end()) return std::unexpected("missing field `text`");
  if (!text->is_string()) return std::unexpected("invalid type: `text` is not a string");
  return text->get<std::string>();
}

std::expected<std::string, std::string> transcribe_audio(const ProviderConfig& config,
                                                         std::string wav,
                                                         const TranscriptionHints& hints) {
  HttpRequest request{
      .url = config.base_url + "/audio/transcriptions",
      .authorization = "Bearer " + config.api_key,
      .form = transcription_form(config, std::move(wav), hints),
      .body = {},
      .content_type = {},
  };
  // Both live outside the callbacks, because a failure in the middle of the body still needs the
  // status that came before it.
  ResponseHead head;
  std::string body;
  const auto sent = config.client->post(
      request, {.on_head = [&head](const ResponseHead& received) { head = received; },
                .on_data =
                    [&body](std::string_view chunk) {
                      body.append(chunk);
                      // True asks for the next chunk; this reader takes the body to its end.
                      return true;
                    }});
  if (!sent) {
    const HttpFailure& failure = sent.error();
    switch (failure.stage) {
      case HttpFailureStage::BuildingForm:
        return std::unexpected("Failed to create multipart part: " + failure.description);
      case HttpFailureStage::BeforeResponse:
        return std::unexpected("Request failed: " + failure.description + " (server " +
                               origin_of(request.url) + ")");
      case HttpFailureStage::Cancelled:
        return std::unexpected(std::string(kCancelledError));
      case HttpFailureStage::ReadingBody:
      case HttpFailureStage::StoppedByReader:
        // The body is incomplete here. After a success status that counts as an unreadable
        // response; after an error status the prefix stands alone, without the partial text.
        if (head.succeeded())
          return std::unexpected("Failed to parse response: " + failure.description);
        return std::unexpected(std::string("API Error: "));
    }
  }
  // An error body may be plain text in some other charset, so it is decoded before it is shown. A
  // successful body goes to the JSON reader as received.
  if (!head.succeeded())
    return std::unexpected("API Error: " + decode_body(body, head.content_type));
  auto text = parse_transcription_reply(body);
  if (!text) return std::unexpected("Failed to parse response: " + text.error());
  return text;
}

}  // namespace sonorix::services
