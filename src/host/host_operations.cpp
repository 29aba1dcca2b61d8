/*
 * Splits the page's command into facility and operation, then dispatches it to the handler
 * registered under that facility. Handlers are registered with add() before calls can reach them.
 */
#include "host/host_operations.h"

#include "core/permissions.h"

namespace sonorix::host {

std::optional<HostOperationName> parse_host_operation(std::string_view command) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!command.starts_with(kPrefix)) return std::nullopt;
  command.remove_prefix(kPrefix.size());
  const auto bar = command.find('|');
  // Both parts must be non-empty. The first bar splits, so "plugin:a|b|c" gives facility "a" and
  // operation "b|c".
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == command.size()) return std::nullopt;
  return HostOperationName{std::string(command.substr(0, bar)),
                           std::string(command.substr(bar + 1))};
}

void HostOperations::add(std::string facility, FacilityHandler handler) {
  // Adding a facility a second time replaces its handler.
  facilities_[std::move(facility)] = std::move(handler);
}

core::CommandResult HostOperations::call(const HostOperationName& name, const Json& args) const {
  // The grant is checked before the lookup, so an ungranted operation gets "not allowed" whether
  // or not its facility exists.
  if (!core::is_host_operation_granted(name.facility, name.operation))
    return core::command_error(name.facility + "." + name.operation + " not allowed");
  auto it = facilities_.find(name.facility);
  if (it == facilities_.end())
    return core::command_error(name.facility + "." + name.operation + " not supported");
  // Handlers always receive an object, so null or an array arrives as {}.
  return it->second(name.operation, args.is_object() ? args : Json::object());
}

}  // namespace sonorix::host
