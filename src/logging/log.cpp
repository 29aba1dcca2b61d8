/*
 * Formats each message and hands it out under the hub's lock: the bare text to the observers, then
 * the formatted line to the sink, or to standard error without one.
 */
#include "logging/log.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "logging/log_hub.h"

namespace sonorix::logging {
namespace detail {

Hub& hub() {
  static Hub* const instance = new Hub;
  return *instance;
}

void write_to_stderr(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace detail

void log(Severity severity, std::string_view message) {
  std::string line = format_log_line(std::chrono::system_clock::now(), severity, message);
  detail::Hub& hub = detail::hub();
  // An observer or sink that logs from its callback would deadlock here.
  std::lock_guard lock(hub.mutex);
  if (!hub.observers.empty()) {
    const std::string text(message);
    for (detail::Observer* observer : hub.observers) observer->see(severity, text);
  }
  if (hub.sink != nullptr)
    hub.sink->take(std::move(line));
  else
    detail::write_to_stderr(line);
}

}  // namespace sonorix::logging
