#pragma once

#include "shell/control_request.h"

namespace sonorix::app {

// Hands the request to the user's running copy; returns the process's exit status (0 once the
// copy accepted it, 1 with a line on the standard error stream when not).
int send_control_request(shell::ControlRequest request);

}  // namespace sonorix::app
