#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "core/command_args.h"
#include "core/command_catalog.h"
#include "core/json.h"

namespace sonorix::core {

// The page sent raw bytes instead of a JSON object of arguments.
struct BytesPayload {};

using CommandPayload = std::variant<Json, BytesPayload>;

// The parts of the bridge's argument error texts, shared with the host's own operations.
std::string invalid_args_prefix(std::string_view command, std::string_view key);
std::string missing_key_error(std::string_view command, std::string_view key);
// "invalid type: integer `5`, expected a string"
std::string invalid_type_error(const Json& value, std::string_view expected);

// Decodes the arguments in the order of the command's schema; the first one that does not
// decode ends with the bridge's argument error text.
std::expected<CommandArgs, std::string> decode_args(const CommandSpec& command,
                                                    const CommandPayload& payload);

}  // namespace sonorix::core
