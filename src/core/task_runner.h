#pragma once

#include <functional>

namespace sonorix::core {

// Runs work off the main thread. Posted work may run concurrently with other posted work.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  virtual void post(std::function<void()> work) = 0;
};

}  // namespace sonorix::core
