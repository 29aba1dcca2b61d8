#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/command_result.h"

namespace sonorix::host {

// A host operation as the page names it: "plugin:<facility>|<operation>".
struct HostOperationName {
  std::string facility;
  std::string operation;
};

std::optional<HostOperationName> parse_host_operation(std::string_view command);

using FacilityHandler =
    std::function<core::CommandResult(std::string_view operation, const Json& args)>;

// Routes the page's host operations to the facility that serves them, after the permission
// check: an operation that is not granted is refused and nothing runs.
class HostOperations {
 public:
  void add(std::string facility, FacilityHandler handler);
  core::CommandResult call(const HostOperationName& name, const Json& args) const;

 private:
  std::map<std::string, FacilityHandler, std::less<>> facilities_;
};

}  // namespace sonorix::host
