/*
 * Cuts stream output into lines: characters gather in pending_ until a newline sends them to
 * log(), and the destructor sends what is left.
 */
#include "logging/log_stream.h"

#include "logging/log.h"

namespace sonorix::logging {

LogStream::LogStream(Severity severity) : std::ostream(nullptr), buffer_(severity) {
  // The base is built before buffer_, so the buffer is attached here, which also clears the bad
  // state that a null buffer sets.
  rdbuf(&buffer_);
}

LogStream::~LogStream() { buffer_.finish(); }

void LogStream::LineBuffer::finish() {
  if (!pending_.empty()) log(severity_, pending_);
  pending_.clear();
}

// The buffer sets no put area, so characters put singly arrive here.
LogStream::LineBuffer::int_type LogStream::LineBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char character = traits_type::to_char_type(c);
  xsputn(&character, 1);
  return c;
}

std::streamsize LogStream::LineBuffer::xsputn(const char* text, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) {
    if (text[i] == '\n') {
      log(severity_, pending_);
      pending_.clear();
    } else {
      pending_ += text[i];
    }
  }
  return count;
}

}  // namespace sonorix::logging
