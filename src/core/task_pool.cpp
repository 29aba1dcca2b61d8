/*
 * Workers take work in posting order, and destruction drains the queue before joining.
 */
#include "core/task_pool.h"

namespace sonorix::core {

TaskPool::TaskPool(unsigned workers) {
  for (unsigned i = 0; i < workers; ++i)
    workers_.emplace_back([this](std::stop_token stop) { run(stop); });
}

TaskPool::~TaskPool() {
  for (auto& worker : workers_) worker.request_stop();
  ready_.notify_all();
  workers_.clear();  // joins
}

void TaskPool::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  ready_.notify_one();
}

void TaskPool::run(std::stop_token stop) {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      // After a stop request this still returns true while work is queued, so a worker leaves only
      // on finding the queue empty.
      if (!ready_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

}  // namespace sonorix::core
