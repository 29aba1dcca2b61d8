#pragma once

#include <string>
#include <string_view>

namespace sonorix::platform {

// The shell command line that hands `option` ("--toggle", "--cancel", …) to this running copy:
// the `sonorix` command that started it (it says where it is), quoted for a POSIX shell.
std::string control_command_line(std::string_view option);

}  // namespace sonorix::platform
