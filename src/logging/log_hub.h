#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "logging/log_line.h"

// What the logger's parts share: the writer that lines go to, and the taps that watch them.
namespace sonorix::logging::detail {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // Takes one formatted line; called with the hub's lock held, so it must not wait.
  virtual void take(std::string line) = 0;
};

class Observer {
 public:
  virtual ~Observer() = default;
  // Sees each message as it is logged, with the hub's lock held.
  virtual void see(Severity severity, const std::string& message) = 0;
};

struct Hub {
  std::mutex mutex;
  LineSink* sink = nullptr;  // none: lines go straight to standard error
  std::vector<Observer*> observers;
};

// The process's hub. It is never destroyed, so threads that log while the process exits find it.
Hub& hub();

// Writes the whole line to standard error with one call, so that lines do not interleave.
void write_to_stderr(const std::string& line);

}  // namespace sonorix::logging::detail
