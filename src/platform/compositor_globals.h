#pragma once

#include <string>
#include <vector>

namespace sonorix::platform {

// The interfaces the Wayland compositor named by the environment offers to programs
// ("zwlr_layer_shell_v1", …); empty when no compositor can be reached.
std::vector<std::string> wayland_global_interfaces();

}  // namespace sonorix::platform
