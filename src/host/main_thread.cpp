#include "host/main_thread.h"

#include <glib.h>

#include <deque>
#include <mutex>

namespace sonorix::host {
namespace {

// One queue for everything posted to the main thread, drained by a single idle source, so
// work keeps the order in which it was posted.
struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> work;
  bool scheduled = false;
};

MainQueue& queue() {
  static MainQueue* instance = new MainQueue();  // lives until exit; workers may still post
  return *instance;
}

gboolean drain(gpointer) {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue().mutex);
    batch.swap(queue().work);
    queue().scheduled = false;
  }
  for (auto& work : batch) work();
  return G_SOURCE_REMOVE;
}

}  // namespace

void post_to_main_thread(std::function<void()> work) {
  std::lock_guard lock(queue().mutex);
  queue().work.push_back(std::move(work));
  if (!queue().scheduled) {
    queue().scheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
  }
}

}  // namespace sonorix::host
