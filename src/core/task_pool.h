#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/task_runner.h"

namespace sonorix::core {

// A fixed set of worker threads serving one queue. The destructor lets queued work finish.
class TaskPool final : public TaskRunner {
 public:
  explicit TaskPool(unsigned workers);
  ~TaskPool() override;
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(std::function<void()> work) override;

 private:
  void run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::jthread> workers_;
};

}  // namespace sonorix::core
