#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace sonorix::platform::sway {

// Runs one sway command (as `swaymsg` would) over the IPC socket that SWAYSOCK names and waits
// for sway's answer. Fails with a readable reason when sway cannot be reached or refuses it.
std::expected<void, std::string> run_command(std::string_view command);

}  // namespace sonorix::platform::sway
