#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "core/command_catalog.h"

namespace sonorix::audio::testing {

// Calls a bound audio command as the bridge would: its one argument, if any, is the device name
// (or null).
inline core::CommandResult call_audio_command(const core::CommandCatalog& catalog,
                                              core::CommandContext context, const std::string& name,
                                              const std::optional<std::string>& device_id) {
  const core::CommandSpec* spec = catalog.find(name);
  if (spec == nullptr) throw std::logic_error("no bound command " + name);
  core::CommandArgs args;
  for (const auto& arg : spec->args) {
    if (device_id)
      args.set(arg.key, *device_id);
    else
      args.set(arg.key, std::monostate{});
  }
  return spec->handler(args, context);
}

}  // namespace sonorix::audio::testing
