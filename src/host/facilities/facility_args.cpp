/*
 * Looks up members of an operation's JSON arguments and turns a missing or wrongly typed one into
 * an error text. text_arg() builds on required_arg(), so absence is reported before type.
 */
#include "host/facilities/facility_args.h"

#include "core/arg_decoder.h"

namespace sonorix::host {

std::expected<const Json*, std::string> required_arg(const Json& args, std::string_view op,
                                                     std::string_view key) {
  if (args.is_object()) {
    auto it = args.find(key);
    // The pointer refers into `args`, so it must not outlive that object.
    if (it != args.end()) return &*it;
  }
  return std::unexpected(core::missing_key_error(op, key));
}

std::expected<std::string, std::string> text_arg(const Json& args, std::string_view op,
                                                 std::string_view key) {
  auto member = required_arg(args, op, key);
  if (!member) return std::unexpected(member.error());
  if ((*member)->is_string()) return (*member)->get<std::string>();
  return std::unexpected(core::invalid_args_prefix(op, key) +
                         core::invalid_type_error(**member, "a string"));
}

}  // namespace sonorix::host
