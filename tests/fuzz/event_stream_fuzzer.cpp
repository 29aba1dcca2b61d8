// The event-stream line splitter and the polish stream reader over arbitrary bytes cut into
// arbitrary pieces. The first input byte chooses the cuts; the rest is the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "services/line_splitter.h"
#include "services/polish_stream_reader.h"
#include "services/text_decoding.h"

namespace {

using sonorix::services::LineSplitter;
using sonorix::services::PolishStreamReader;

// Pieces of 0 to 15 bytes, their lengths drawn from a small generator seeded by `seed`.
std::vector<std::string_view> cut(std::string_view body, std::uint8_t seed) {
  std::vector<std::string_view> pieces;
  std::uint32_t state = seed * 2654435761u + 1;
  while (!body.empty()) {
    state = state * 1103515245u + 12345u;
    const std::size_t length = std::min<std::size_t>((state >> 16) % 16, body.size());
    pieces.push_back(body.substr(0, length));
    body.remove_prefix(length);
  }
  return pieces;
}

std::vector<std::string> lines_of(const std::vector<std::string_view>& pieces) {
  std::vector<std::string> lines;
  LineSplitter splitter;
  auto keep = [&](std::string_view line) { lines.emplace_back(line); };
  for (std::string_view piece : pieces) splitter.feed(piece, keep);
  splitter.finish(keep);
  return lines;
}

struct Polished {
  std::string text;
  std::string emitted;
};

Polished polish_of(const std::vector<std::string_view>& pieces) {
  Polished out;
  PolishStreamReader reader([&](const std::string& piece) -> std::expected<void, std::string> {
    out.emitted += piece;
    return {};
  });
  for (std::string_view piece : pieces) FUZZ_CHECK(reader.read_chunk(piece).has_value());
  FUZZ_CHECK(reader.finish().has_value());
  out.text = reader.take_text();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string_view> whole{body};
  const std::vector<std::string_view> pieces = cut(body, data[0]);

  // Lines never depend on how the bytes arrived, and hold no line feed.
  const std::vector<std::string> lines = lines_of(pieces);
  FUZZ_CHECK(lines == lines_of(whole));
  for (const std::string& line : lines) FUZZ_CHECK(line.find('\n') == std::string::npos);

  // Every piece shown is in the text, the text is UTF-8, and without "[DONE]" (which ends
  // the lines of its own chunk only) the text does not depend on the cuts either.
  const Polished polished = polish_of(pieces);
  FUZZ_CHECK(polished.text == polished.emitted);
  FUZZ_CHECK(sonorix::services::utf8_lossy(polished.text) == polished.text);
  if (body.find("[DONE]") == std::string_view::npos)
    FUZZ_CHECK(polished.text == polish_of(whole).text);
  return 0;
}
