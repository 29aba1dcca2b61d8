#pragma once

#include <expected>
#include <memory>
#include <string>

#include "shell/shell.h"

namespace sonorix::shell {

// The application's set-up step on the desktop's own hotkey and tray facilities. Run it on the
// main thread once the main window exists. On success keep the returned Shell alive until the
// event loop ends and tell it when a recording starts or stops; on failure the host writes
// "Failed to setup app: " + the text and exits non-zero.
std::expected<std::unique_ptr<Shell>, std::string> run_setup_step(SetupContext& context);

}  // namespace sonorix::shell
