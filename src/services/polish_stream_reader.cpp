#include "services/polish_stream_reader.h"

#include "core/json.h"
#include "services/text_decoding.h"

namespace sonorix::services {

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

std::expected<bool, std::string> PolishStreamReader::handle_line(std::string_view raw) {
  constexpr std::string_view kPrefix = "data: ";
  const std::string line = utf8_lossy(raw);
  if (!line.starts_with(kPrefix)) return true;
  const std::string_view payload = std::string_view(line).substr(kPrefix.size());
  if (payload == "[DONE]") return false;
  std::optional<std::string> piece = polish_piece(payload);
  if (!piece) return true;
  accumulated_.append(*piece);
  if (auto emitted = emit_(*piece); !emitted)
    return std::unexpected("Failed to emit event: " + emitted.error());
  return true;
}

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

std::expected<void, std::string> PolishStreamReader::finish() {
  return read_lines([&](auto&& on_line) { splitter_.finish(on_line); });
}

}  // namespace sonorix::services
