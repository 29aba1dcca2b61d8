#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "services/line_splitter.h"

namespace sonorix::services {

// The text piece of one "data:" payload: choices[0].delta.content when it is a string.
std::optional<std::string> polish_piece(std::string_view payload);

// The text of an ordinary (not streamed) chat completion: choices[0].message.content.
std::optional<std::string> completion_text(std::string_view body);

// Reads a streamed chat completion: every "data:" line (with or without the space after the
// colon) that carries a piece is appended to the text and handed to `emit` at once. Malformed
// lines are skipped; "[DONE]" ends the lines taken out of the current chunk. A body without any
// "data:" line is read as one ordinary completion at the end. Errors are the command's error
// texts.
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

  // A plain reply longer than this is no completion worth reading.
  static constexpr std::size_t kLongestPlainReply = 1 << 20;

  EmitFn emit_;
  LineSplitter splitter_;
  std::string accumulated_;
  bool saw_data_ = false;
  std::string body_;  // the lines so far while no "data:" line came
};

}  // namespace sonorix::services
