#pragma once

#include <functional>

namespace sonorix::host {

// Runs work on the main thread's event loop, in the order it was posted (from any thread).
void post_to_main_thread(std::function<void()> work);

}  // namespace sonorix::host
