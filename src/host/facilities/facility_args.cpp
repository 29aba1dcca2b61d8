#include "host/facilities/facility_args.h"

namespace sonorix::host {
namespace {

std::string prefix(std::string_view op, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(op) + "`: ";
}

std::string kind_of(const Json& value) {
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
    case Json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

}  // namespace

std::expected<const Json*, std::string> required_arg(const Json& args, std::string_view op,
                                                     std::string_view key) {
  if (args.is_object()) {
    auto it = args.find(key);
    if (it != args.end()) return &*it;
  }
  return std::unexpected(prefix(op, key) + "command " + std::string(op) + " missing required key " +
                         std::string(key));
}

std::expected<std::string, std::string> text_arg(const Json& args, std::string_view op,
                                                 std::string_view key) {
  auto member = required_arg(args, op, key);
  if (!member) return std::unexpected(member.error());
  if ((*member)->is_string()) return (*member)->get<std::string>();
  return std::unexpected(prefix(op, key) + "invalid type: " + kind_of(**member) +
                         ", expected a string");
}

}  // namespace sonorix::host
