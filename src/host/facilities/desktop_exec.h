#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace sonorix::host {

// Quotes one argument for a desktop entry's Exec key: enclosed in double quotes with '"', '`',
// '$' and '\' escaped by a backslash and '%' written as "%%". The key file's own string escaping
// (done when the entry is written) comes on top. Control characters cannot be represented and
// are an error.
std::expected<std::string, std::string> quote_exec_argument(std::string_view argument);

// The program (first argument) of an Exec value, with "%%" and the quoting undone; nullopt when
// the value is empty or its quoting is malformed.
std::optional<std::string> exec_program(std::string_view exec);

}  // namespace sonorix::host
