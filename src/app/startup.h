#pragma once

namespace sonorix::app {

// Starts Sonorix and runs it until it is asked to exit; returns the process's exit status.
int run_sonorix(bool automation);

}  // namespace sonorix::app
