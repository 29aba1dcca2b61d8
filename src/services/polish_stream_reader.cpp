/*
 * Turns the body of a chat completion reply, arriving in arbitrary chunks, into text pieces that
 * are passed on as they come and also gathered into the full text. Chunks go through the line
 * splitter to handle_line, which extracts the piece from a "data:" line and keeps other lines
 * aside in case the reply is not a stream. finish() must follow the last chunk, as only then is an
 * unterminated line or a plain reply read.
 */
#include "services/polish_stream_reader.h"

#include "core/json.h"
#include "services/text_decoding.h"

namespace sonorix::services {

// Every level's type is tested before it is entered, so an odd shape gives nothing instead of an
// exception. An empty string still counts as a piece.
std::optional<std::string> polish_piece(std::string_view payload) {
  const Json value = Json::parse(payload, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  const auto choices = value.find("choices");
  if (choices == value.end() || !choices->is_array() || choices->empty()) return std::nullopt;
  const Json& first = choices->front();
  if (!first.is_object()) return std::nullopt;
  const auto delta = first.find("delta");
  if (delta == first.end() || !delta->is_object()) return std::nullopt;
  const auto content = delta->find("content");
  if (content == delta->end() || !content->is_string()) return std::nullopt;
  return content->get<std::string>();
}

// The same walk as polish_piece, but through "message", where a reply that is not streamed holds
// its text.
std::optional<std::string> completion_text(std::string_view body) {
  const Json value = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  const auto choices = value.find("choices");
  if (choices == value.end() || !choices->is_array() || choices->empty()) return std::nullopt;
  const Json& first = choices->front();
  if (!first.is_object()) return std::nullopt;
  const auto message = first.find("message");
  if (message == first.end() || !message->is_object()) return std::nullopt;
  const auto content = message->find("content");
  if (content == message->end() || !content->is_string()) return std::nullopt;
  return content->get<std::string>();
}

std::expected<bool, std::string> PolishStreamReader::handle_line(std::string_view raw) {
  // The event-stream format lets the space after the colon out.
  constexpr std::string_view kField = "data:";
  // Decoding waits for the whole line because a multi-byte character may be split between two
  // chunks, but never by a line feed.
  const std::string line = utf8_lossy(raw);
  if (!line.starts_with(kField)) {
    // The lines are joined without their line feeds; valid JSON has those only as white space
    // between tokens, so it still parses. A line that would bring the buffer to 1 MiB is left out.
    if (!saw_data_ && body_.size() + raw.size() < kLongestPlainReply) body_.append(raw);
    return true;
  }
  saw_data_ = true;
  body_.clear();
  std::string_view payload = std::string_view(line).substr(kField.size());
  if (payload.starts_with(' ')) payload.remove_prefix(1);
  if (payload == "[DONE]") return false;
  std::optional<std::string> piece = polish_piece(payload);
  if (!piece) return true;
  accumulated_.append(*piece);
  if (auto emitted = emit_(*piece); !emitted)
    return std::unexpected("Failed to emit event: " + emitted.error());
  return true;
}

// The splitter cannot be stopped in the middle of a chunk, so after "[DONE]" or the first error
// the remaining lines are received and ignored. `looking` is local, so the next call starts
// reading again.
template <class Feed>
std::expected<void, std::string> PolishStreamReader::read_lines(Feed&& feed) {
  bool looking = true;
  std::optional<std::string> error;
  feed([&](std::string_view line) {
    if (!looking) return;
    auto handled = handle_line(line);
    if (!handled) {
      error = std::move(handled.error());
      looking = false;
    } else {
      looking = *handled;
    }
  });
  if (error) return std::unexpected(std::move(*error));
  return {};
}

std::expected<void, std::string> PolishStreamReader::read_chunk(std::string_view chunk) {
  return read_lines([&](auto&& on_line) { splitter_.feed(chunk, on_line); });
}

// The leftover line is handled first: it may be the last "data:" line, or a whole plain reply that
// came without a line feed, which completion_text then needs in `body_`.
std::expected<void, std::string> PolishStreamReader::finish() {
  if (auto read = read_lines([&](auto&& on_line) { splitter_.finish(on_line); }); !read)
    return read;
  if (saw_data_) return {};
  // A server that ignored "stream" answered one ordinary completion: its text is one piece.
  std::optional<std::string> whole = completion_text(body_);
  body_.clear();
  // A reply without readable text is not an error here; the text simply stays empty.
  if (!whole || whole->empty()) return {};
  accumulated_.append(*whole);
  if (auto emitted = emit_(*whole); !emitted)
    return std::unexpected("Failed to emit event: " + emitted.error());
  return {};
}

}  // namespace sonorix::services
