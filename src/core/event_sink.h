#pragma once

#include <string_view>

#include "core/json.h"

namespace sonorix::core {

// Sends a named event with a JSON payload to every listener of the page. Callable from any
// thread; events of one sending thread arrive in the order they were emitted.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view name, const Json& payload) = 0;
};

}  // namespace sonorix::core
