#pragma once

#include <chrono>
#include <functional>

namespace sonorix::platform::gtk {

// Runs `work` on the thread that iterates the default main context (the GTK main thread) and
// waits until it ran. Work still queued after `timeout` is withdrawn and never runs; returns
// whether it ran. On the main thread itself, while it owns the context, the work runs at once.
bool call_on_main_context(const std::function<void()>& work, std::chrono::milliseconds timeout);

}  // namespace sonorix::platform::gtk
