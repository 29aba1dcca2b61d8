#pragma once

#include <string>

namespace sonorix::host {

// Switches the web view's engine reads from the environment when its processes start (they
// inherit the core's). Call before the first web context is made; a switch the user has set
// already is left as it is.
void tune_web_engine();

// Where the web process's extension lies: web-extensions/ beside the running executable (in the
// build tree and in the installation alike); empty when the executable's path cannot be read.
std::string web_extensions_folder();

}  // namespace sonorix::host
