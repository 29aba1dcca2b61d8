#pragma once

#include <expected>
#include <string>
#include <variant>

#include "core/command_args.h"
#include "core/command_catalog.h"
#include "core/json.h"

namespace sonorix::core {

// The page sent raw bytes instead of a JSON object of arguments.
struct BytesPayload {};

using CommandPayload = std::variant<Json, BytesPayload>;

// Decodes the arguments in the order of the command's schema; the first one that does not
// decode ends with the bridge's argument error text.
std::expected<CommandArgs, std::string> decode_args(const CommandSpec& command,
                                                    const CommandPayload& payload);

}  // namespace sonorix::core
