/*
 * Turns the payload of one page call into typed arguments by walking the command's schema in
 * order. decode_args finds each key's JSON member and hands it to decode_one, which yields a value
 * to store or an error text that lacks the command's name; decode_args then puts the prefix with
 * command and key in front. Decoding stops at the first failure, so a partly filled set is never
 * returned.
 */
#include "core/arg_decoder.h"

#include <cstdint>
#include <optional>

namespace sonorix::core {
namespace {

// Describes a JSON value the way a schema mismatch message names it.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

// The caller must have ruled out a null pointer for Text, Boolean and Number, because those
// branches dereference it. A JSON null does arrive here: Text then fails with "invalid type: null,
// expected a string", while TextOrNull and SmallCount store monostate.
std::expected<CommandArgs::Value, std::string> decode_one(ArgType type, const Json* member) {
  const bool absent = member == nullptr || member->is_null();
  switch (type) {
    case ArgType::Text:
      if (member != nullptr && member->is_string()) return member->get<std::string>();
      return std::unexpected(invalid_type_error(*member, "a string"));
    case ArgType::TextOrNull:
      if (absent) return std::monostate{};
      if (member->is_string()) return member->get<std::string>();
      return std::unexpected(invalid_type_error(*member, "a string"));
    case ArgType::Boolean:
      if (member->is_boolean()) return member->get<bool>();
      return std::unexpected(invalid_type_error(*member, "a boolean"));
    case ArgType::SmallCount:
      if (absent) return std::monostate{};
      if (member->is_number_integer()) {
        // The number is compared in its own signedness, so a huge unsigned value is not converted
        // to int64 first. 0 and 255 pass, 256 and -1 get the "invalid value" text, and 5.0 is a
        // float, so it ends in the type error below.
        const bool in_range = member->is_number_unsigned() ? member->get<std::uint64_t>() <= 255
                                                           : member->get<std::int64_t>() >= 0 &&
                                                                 member->get<std::int64_t>() <= 255;
        if (in_range) return static_cast<std::uint8_t>(member->get<std::int64_t>());
        return std::unexpected("invalid value: " + describe(*member) + ", expected u8");
      }
      return std::unexpected(invalid_type_error(*member, "u8"));
    case ArgType::Number:
      if (member->is_number()) return member->get<double>();
      return std::unexpected(invalid_type_error(*member, "f64"));
  }
  return std::unexpected(std::string("unknown argument type"));
}

bool is_required(ArgType type) {
  return type == ArgType::Text || type == ArgType::Boolean || type == ArgType::Number;
}

}  // namespace

std::string invalid_args_prefix(std::string_view command, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
}

std::string missing_key_error(std::string_view command, std::string_view key) {
  return invalid_args_prefix(command, key) + "command " + std::string(command) +
         " missing required key " + std::string(key);
}

std::string invalid_type_error(const Json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

std::expected<CommandArgs, std::string> decode_args(const CommandSpec& command,
                                                    const CommandPayload& payload) {
  CommandArgs args;
  const Json* object = std::get_if<Json>(&payload);
  for (const auto& spec : command.args) {
    const std::string prefix = invalid_args_prefix(command.name, spec.key);
    // A bytes payload fails only once an argument is asked for; a command with an empty schema
    // never enters the loop and accepts it.
    if (object == nullptr) {
      return std::unexpected(prefix + "command " + command.name + " expected a value for key " +
                             spec.key + " but the IPC call used a bytes payload");
    }
    const Json* member = nullptr;
    if (object->is_object()) {
      auto it = object->find(spec.key);
      if (it != object->end()) member = &*it;
    }
    // JSON that is not an object also leaves member null and so fails here for a required key.
    // missing_key_error adds the prefix itself.
    if (member == nullptr && is_required(spec.type))
      return std::unexpected(missing_key_error(command.name, spec.key));
    auto value = decode_one(spec.type, member);
    if (!value) return std::unexpected(prefix + value.error());
    // Absent optional arguments are stored too, as monostate, since CommandArgs::at throws for a
    // key that was never set.
    args.set(spec.key, std::move(*value));
  }
  return args;
}

}  // namespace sonorix::core
