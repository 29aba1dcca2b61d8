/*
 * Event sinks for tests: one keeps what was sent as text, the other fails on every send.
 */
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "core/event_sink.h"

namespace sonorix::shell::testing {

// Remembers every event as "name payload".
class RecordingSink : public core::EventSink {
 public:
  void emit(std::string_view name, const Json& payload) override {
    // A null payload dumps as "null", giving entries like "open-settings null".
    events.push_back(std::string(name) + " " + payload.dump());
  }
  std::vector<std::string> events;
};

class ThrowingSink : public core::EventSink {
 public:
  void emit(std::string_view, const Json&) override { throw std::runtime_error("page gone"); }
};

}  // namespace sonorix::shell::testing
