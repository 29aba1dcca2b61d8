#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/json.h"

namespace sonorix::host {

// Reads the arguments of a host operation. Error texts follow the core commands' wording, e.g.
// "invalid args `key` for command `get`: command get missing required key key".

// A member that must be present (null counts as present).
std::expected<const Json*, std::string> required_arg(const Json& args, std::string_view op,
                                                     std::string_view key);

// A member that must be a text.
std::expected<std::string, std::string> text_arg(const Json& args, std::string_view op,
                                                 std::string_view key);

}  // namespace sonorix::host
