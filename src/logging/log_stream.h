#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "logging/log_line.h"

namespace sonorix::logging {

// An output stream for code that reports through a std::ostream: each line written to it
// becomes one log line. One thread at a time.
class LogStream : public std::ostream {
 public:
  explicit LogStream(Severity severity);
  ~LogStream() override;  // an unfinished last line is logged too

 private:
  class LineBuffer : public std::streambuf {
   public:
    explicit LineBuffer(Severity severity) : severity_(severity) {}
    void finish();

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

   private:
    Severity severity_;
    std::string pending_;
  };

  LineBuffer buffer_;
};

}  // namespace sonorix::logging
