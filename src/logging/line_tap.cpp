/*
 * Adds itself to the hub's observers and collects messages until it is destroyed. see takes no
 * lock because log() already holds the hub's; messages() locks and copies, and the other readers
 * work on that copy.
 */
#include "logging/line_tap.h"

#include <algorithm>

namespace sonorix::logging {

LineTap::LineTap() {
  detail::Hub& hub = detail::hub();
  std::lock_guard lock(hub.mutex);
  hub.observers.push_back(this);
}

LineTap::~LineTap() {
  detail::Hub& hub = detail::hub();
  std::lock_guard lock(hub.mutex);
  std::erase(hub.observers, static_cast<detail::Observer*>(this));
}

void LineTap::see(Severity, const std::string& message) { messages_.push_back(message); }

std::vector<std::string> LineTap::messages() const {
  // The mutex is not recursive, so an observer must not call this from see.
  std::lock_guard lock(detail::hub().mutex);
  return messages_;
}

std::vector<std::string> LineTap::messages_without(std::string_view prefix) const {
  std::vector<std::string> kept = messages();
  std::erase_if(kept, [prefix](const std::string& message) { return message.starts_with(prefix); });
  return kept;
}

std::string LineTap::text() const {
  std::string all;
  for (const auto& message : messages()) all += message + '\n';
  return all;
}

}  // namespace sonorix::logging
