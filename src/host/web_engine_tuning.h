#pragma once

namespace sonorix::host {

// Switches the web view's engine reads from the environment when its processes start (they
// inherit the core's). Call before the first web context is made; a switch the user has set
// already is left as it is.
void tune_web_engine();

}  // namespace sonorix::host
