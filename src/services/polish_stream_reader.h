#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "services/line_splitter.h"

namespace sonorix::services {

// The text piece of one "data: " payload: choices[0].delta.content when it is a string.
std::optional<std::string> polish_piece(std::string_view payload);

// Reads a streamed chat completion: every "data: " line that carries a piece is appended to the
// text and handed to `emit` at once. Malformed lines are skipped; "[DONE]" ends the lines taken
// out of the current chunk. Errors are the command's error texts.
class PolishStreamReader {
 public:
  using EmitFn = std::function<std::expected<void, std::string>(const std::string& piece)>;

  explicit PolishStreamReader(EmitFn emit) : emit_(std::move(emit)) {}

  std::expected<void, std::string> read_chunk(std::string_view chunk);
  // The end of the body: unfinished bytes count as one last line.
  std::expected<void, std::string> finish();

  const std::string& text() const { return accumulated_; }
  std::string take_text() { return std::move(accumulated_); }

 private:
  // False once the line was "[DONE]".
  std::expected<bool, std::string> handle_line(std::string_view line);

  template <class Feed>
  std::expected<void, std::string> read_lines(Feed&& feed);

  EmitFn emit_;
  LineSplitter splitter_;
  std::string accumulated_;
};

}  // namespace sonorix::services
