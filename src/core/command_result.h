#pragma once

#include <expected>
#include <string>

#include "core/json.h"

namespace sonorix::core {

// What a command body returns: its JSON result, or the error text the page receives as is.
using CommandResult = std::expected<Json, std::string>;

inline CommandResult command_error(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace sonorix::core
