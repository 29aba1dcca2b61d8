#pragma once

#include <pulse/pulseaudio.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sonorix::platform::linux_pulse {

// One connection to the PulseAudio server: a threaded main loop and a context. Streams keep a
// shared handle, so the connection outlives every stream made on it.
class PulseConnection {
 public:
  // Connects to `server` (the default server when empty) without spawning one. `on_lost` runs
  // once, on the main loop's thread, if the connection fails after it was made.
  static std::expected<std::shared_ptr<PulseConnection>, std::string> connect(
      const std::optional<std::string>& server, std::function<void()> on_lost = {});

  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;
  ~PulseConnection();

  pa_threaded_mainloop* mainloop() const { return mainloop_; }
  pa_context* context() const { return context_; }

  // True while the context can still serve requests (takes the main loop lock).
  bool is_usable();
  // The text of the context's last error; call with the main loop locked.
  std::string last_error() const;
  // Waits, with the main loop locked, until `operation` has ended (done or cancelled), then
  // releases it. Returns false when it was cancelled, e.g. because the connection died.
  bool wait_for(pa_operation* operation);

 private:
  PulseConnection() = default;
  static void on_context_state(pa_context* context, void* self);

  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  // Both only touched with the main loop locked (or on its thread).
  bool ready_ = false;
  std::function<void()> on_lost_;
};

// Holds the main loop lock for a scope. Never use it on the main loop's own thread.
class MainloopLock {
 public:
  explicit MainloopLock(pa_threaded_mainloop* mainloop) : mainloop_(mainloop) {
    pa_threaded_mainloop_lock(mainloop_);
  }
  MainloopLock(const MainloopLock&) = delete;
  MainloopLock& operator=(const MainloopLock&) = delete;
  ~MainloopLock() { pa_threaded_mainloop_unlock(mainloop_); }

 private:
  pa_threaded_mainloop* mainloop_;
};

// Wakes whoever waits on the main loop; usable as any callback's userdata handler.
inline void signal_mainloop(pa_threaded_mainloop* mainloop) {
  pa_threaded_mainloop_signal(mainloop, 0);
}

}  // namespace sonorix::platform::linux_pulse
