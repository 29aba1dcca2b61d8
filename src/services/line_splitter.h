#pragma once

#include <string>
#include <string_view>

namespace sonorix::services {

// Cuts a byte stream that arrives in arbitrary pieces into lines. A line is complete when its
// line feed arrives; the bytes after the last line feed wait for the next piece. Lines are
// handed out without their line feed and without a carriage return right before it.
class LineSplitter {
 public:
  // Calls on_line(std::string_view) for every line that `chunk` completes, in order.
  template <class OnLine>
  void feed(std::string_view chunk, OnLine&& on_line) {
    std::size_t start = 0;
    for (std::size_t end = chunk.find('\n'); end != std::string_view::npos;
         end = chunk.find('\n', start)) {
      if (pending_.empty()) {
        on_line(without_cr(chunk.substr(start, end - start)));
      } else {
        pending_.append(chunk.substr(start, end - start));
        std::string line = std::move(pending_);
        pending_.clear();
        on_line(without_cr(line));
      }
      start = end + 1;
    }
    pending_.append(chunk.substr(start));
  }

  // At the end of the stream: the unfinished bytes, if any, as one last line (kept as they are).
  template <class OnLine>
  void finish(OnLine&& on_line) {
    if (pending_.empty()) return;
    std::string line = std::move(pending_);
    pending_.clear();
    on_line(std::string_view(line));
  }

 private:
  static std::string_view without_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  std::string pending_;
};

}  // namespace sonorix::services
