#pragma once

#include <optional>

#include "app/command_line.h"
#include "shell/control_request.h"

namespace sonorix::app {

// Hands the request to the user's running copy; returns the process's exit status (0 once the
// copy accepted it, 1 with a line on the standard error stream when not, no copy running
// included).
int send_control_request(shell::ControlRequest request);

// Does what the command line asks when that needs no application of its own: prints the usage
// or the version on the standard output (status 0), or hands the control request to the running
// copy. Returns the exit status, or nothing when the application is to start.
std::optional<int> act_without_starting(const CommandLine& line);

}  // namespace sonorix::app
