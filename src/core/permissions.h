#pragma once

#include <string_view>

namespace sonorix::core {

// Whether the application's own pages may call a host operation, e.g. ("window", "set_size").
// The core's own commands are always callable and are not looked up here.
bool is_host_operation_granted(std::string_view facility, std::string_view operation);

}  // namespace sonorix::core
