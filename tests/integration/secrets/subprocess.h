#pragma once

#include <string>
#include <vector>

namespace sonorix::secrets::testing {

// Runs a program (found on PATH) to its end and returns what it printed on stdout.
std::string run(const std::vector<std::string>& argv);

}  // namespace sonorix::secrets::testing
