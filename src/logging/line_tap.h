#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "logging/log_hub.h"

namespace sonorix::logging {

// Keeps every message logged while it lives, in order, without time or severity: what tests
// read instead of standard error.
class LineTap : private detail::Observer {
 public:
  LineTap();
  ~LineTap() override;
  LineTap(const LineTap&) = delete;
  LineTap& operator=(const LineTap&) = delete;

  std::vector<std::string> messages() const;
  // The messages that do not begin with `prefix`.
  std::vector<std::string> messages_without(std::string_view prefix) const;
  // Every message, each followed by a line feed.
  std::string text() const;

 private:
  void see(Severity severity, const std::string& message) override;

  std::vector<std::string> messages_;  // guarded by the hub's lock
};

}  // namespace sonorix::logging
