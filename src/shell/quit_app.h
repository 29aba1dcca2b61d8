#pragma once

#include <functional>

namespace sonorix::shell {

// Ends the application as the tray's "Quit" does: asks for exit code 0, or ends the process with
// 0 at once when there is no one to ask. A recording in progress is dropped; nothing is stopped
// or saved first.
void quit_app(const std::function<void(int)>& request_exit);

}  // namespace sonorix::shell
