/*
 * Stores emitted events with copies of their payloads in arrival order under one mutex, so a test
 * can read them back by name even while other threads still emit.
 */
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/event_sink.h"

namespace sonorix::audio::testing {

// Keeps every emitted event, from any thread.
class RecordingEvents : public core::EventSink {
 public:
  void emit(std::string_view name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    // The name is copied because a view may outlive the characters it points at.
    events_.emplace_back(std::string(name), payload);
  }

  // Payloads come back as copies, so the result stays valid when later emits grow the vector.
  std::vector<Json> payloads(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::vector<Json> out;
    for (const auto& [event, payload] : events_)
      if (event == name) out.push_back(payload);
    return out;
  }

  std::size_t count(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& event : events_) n += event.first == name ? 1 : 0;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

}  // namespace sonorix::audio::testing
