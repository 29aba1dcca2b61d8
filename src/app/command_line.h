#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/control_request.h"

namespace sonorix::app {

// What the command line asks to be printed, without starting or reaching anything.
enum class Answer { Help, Version };

// What the program was asked to do: run (the default), print an answer, or hand one control
// request to the running copy and leave.
struct CommandLine {
  std::optional<shell::ControlRequest> control;
  std::optional<Answer> answer;
  bool automation = false;  // test builds: WebKitWebDriver drives the app
};

inline constexpr const char* kUsage =
    "usage: sonorix [OPTION]\n"
    "  (no option)  start Sonorix, or bring the running copy's settings forward\n"
    "  --settings   open the running copy's settings\n"
    "  --history    open the running copy's history\n"
    "  --quit       end the running copy, as the tray's Quit does\n"
    "  --toggle     start or stop a dictation in the running copy\n"
    "  --press      the dictation hotkey went down (bind to the key's press)\n"
    "  --release    the dictation hotkey came up (bind to the key's release)\n"
    "  --cancel     cancel the recording, as Escape does\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "The options for the running copy never start Sonorix: when none runs they say so and\n"
    "exit with status 1.\n";

// Reads the arguments after the program's name. `automation_allowed` is true in test builds,
// which also accept "--automation". Fails with a line to print before the usage.
std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args,
                                                           bool automation_allowed);

}  // namespace sonorix::app
