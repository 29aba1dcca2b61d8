#include "platform/linux/gtk_main_context_call.h"

#include <glib.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace sonorix::platform::gtk {
namespace {

struct PendingCall {
  std::mutex mutex;
  std::condition_variable changed;
  const std::function<void()>* work = nullptr;  // null once withdrawn
  bool running = false;
  bool done = false;
};

gboolean run_pending(gpointer data) {
  auto& call = *static_cast<std::shared_ptr<PendingCall>*>(data);
  std::unique_lock lock(call->mutex);
  if (call->work == nullptr) return G_SOURCE_REMOVE;
  call->running = true;
  lock.unlock();
  (*call->work)();
  lock.lock();
  call->done = true;
  call->changed.notify_all();
  return G_SOURCE_REMOVE;
}

void free_pending(gpointer data) { delete static_cast<std::shared_ptr<PendingCall>*>(data); }

}  // namespace

bool call_on_main_context(const std::function<void()>& work, std::chrono::milliseconds timeout) {
  GMainContext* context = g_main_context_default();
  if (g_main_context_is_owner(context)) {
    work();
    return true;
  }
  // An idle source, never g_main_context_invoke: that would run the work on this thread when no
  // loop holds the context at the moment, and GTK must only be used on its own thread.
  auto call = std::make_shared<PendingCall>();
  call->work = &work;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_HIGH_IDLE);
  g_source_set_callback(source, run_pending, new std::shared_ptr<PendingCall>(call), free_pending);
  g_source_attach(source, context);

  std::unique_lock lock(call->mutex);
  call->changed.wait_for(lock, timeout, [&] { return call->running; });
  const bool ran = call->running;
  if (ran) {
    call->changed.wait(lock, [&] { return call->done; });
  } else {
    call->work = nullptr;
  }
  lock.unlock();
  if (!ran) g_source_destroy(source);
  g_source_unref(source);
  return ran;
}

}  // namespace sonorix::platform::gtk
