#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/control_request.h"

namespace sonorix::app {

// What the program was asked to do: run (the default), or hand one control request to the
// running copy and leave.
struct CommandLine {
  std::optional<shell::ControlRequest> control;
  bool automation = false;  // test builds: WebKitWebDriver drives the app
};

inline constexpr const char* kUsage =
    "usage: sonorix [--toggle | --press | --release | --cancel]\n"
    "  (no option)  start Sonorix, or bring the running copy's settings forward\n"
    "  --toggle     start or stop a dictation in the running copy\n"
    "  --press      the dictation hotkey went down (bind to the key's press)\n"
    "  --release    the dictation hotkey came up (bind to the key's release)\n"
    "  --cancel     cancel the recording, as Escape does\n";

// Reads the arguments after the program's name. `automation_allowed` is true in test builds,
// which also accept "--automation". Fails with a line to print before the usage.
std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args,
                                                           bool automation_allowed);

}  // namespace sonorix::app
