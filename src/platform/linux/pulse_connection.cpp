/*
 * Runs a libpulse context on a threaded main loop and turns its asynchronous state changes into
 * blocking calls. connect starts the loop thread and then sleeps on the loop until the context is
 * ready or has failed; wait_for does the same for a single operation. The callbacks run on the
 * loop's thread and signal it, which wakes those sleepers to look at the state again.
 */
#include "platform/linux/pulse_connection.h"

#include <utility>

namespace sonorix::platform::linux_pulse {
namespace {

void on_operation_state(pa_operation*, void* mainloop) {
  signal_mainloop(static_cast<pa_threaded_mainloop*>(mainloop));
}

}  // namespace

void PulseConnection::on_context_state(pa_context* context, void* self) {
  auto* connection = static_cast<PulseConnection*>(self);
  // ready_ is set only once connect has succeeded, so a failed attempt is reported by connect's
  // return value and not through on_lost_. The exchange empties the handler before it runs, so it
  // cannot run twice.
  if (connection->ready_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
    connection->ready_ = false;
    if (auto on_lost = std::exchange(connection->on_lost_, {})) on_lost();
  }
  signal_mainloop(connection->mainloop_);
}

std::expected<std::shared_ptr<PulseConnection>, std::string> PulseConnection::connect(
    const std::optional<std::string>& server, std::function<void()> on_lost) {
  std::shared_ptr<PulseConnection> connection(new PulseConnection());
  connection->mainloop_ = pa_threaded_mainloop_new();
  if (connection->mainloop_ == nullptr) return std::unexpected("Out of memory");
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection->mainloop_);
  connection->context_ = pa_context_new(api, "Sonorix");
  if (connection->context_ == nullptr) return std::unexpected("Out of memory");
  pa_context_set_state_callback(connection->context_, on_context_state, connection.get());
  if (pa_threaded_mainloop_start(connection->mainloop_) < 0)
    return std::unexpected("Failed to start the audio thread");

  // Declared after `connection`, so an early return unlocks the loop before the destructor stops
  // it; stopping with the lock held would deadlock.
  MainloopLock lock(connection->mainloop_);
  if (pa_context_connect(connection->context_, server ? server->c_str() : nullptr,
                         PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return std::unexpected(connection->last_error());
  for (;;) {
    pa_context_state_t state = pa_context_get_state(connection->context_);
    if (state == PA_CONTEXT_READY) {
      connection->ready_ = true;
      connection->on_lost_ = std::move(on_lost);
      break;
    }
    if (!PA_CONTEXT_IS_GOOD(state)) return std::unexpected(connection->last_error());
    pa_threaded_mainloop_wait(connection->mainloop_);
  }
  return connection;
}

PulseConnection::~PulseConnection() {
  // With the thread stopped, no callback can run during the teardown and the context can be
  // touched without the lock.
  if (mainloop_ != nullptr) pa_threaded_mainloop_stop(mainloop_);
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (mainloop_ != nullptr) pa_threaded_mainloop_free(mainloop_);
}

bool PulseConnection::is_usable() {
  MainloopLock lock(mainloop_);
  return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

std::string PulseConnection::last_error() const { return pa_strerror(pa_context_errno(context_)); }

bool PulseConnection::wait_for(pa_operation* operation) {
  if (operation == nullptr) return false;
  pa_operation_set_state_callback(operation, on_operation_state, mainloop_);
  // Any signal on this loop ends the wait, including one meant for something else, so the state is
  // read again each time. Waiting releases the lock, which lets the loop thread make progress.
  while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
    pa_threaded_mainloop_wait(mainloop_);
  bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
  pa_operation_set_state_callback(operation, nullptr, nullptr);
  pa_operation_unref(operation);
  return done;
}

}  // namespace sonorix::platform::linux_pulse
