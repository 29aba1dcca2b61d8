/*
 * Looks up decoded arguments by key; a key that was never set throws std::logic_error.
 */
#include "core/command_args.h"

#include <stdexcept>

namespace sonorix::core {

const CommandArgs::Value& CommandArgs::at(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) throw std::logic_error("argument not in the command's schema: " + key);
  return it->second;
}

std::optional<std::string> CommandArgs::optional_text(const std::string& key) const {
  // An absent argument holds monostate, so get_if answers null and the result is empty; std::get
  // in text() would throw instead.
  if (const auto* text = std::get_if<std::string>(&at(key))) return *text;
  return std::nullopt;
}

std::optional<std::uint8_t> CommandArgs::small_count(const std::string& key) const {
  if (const auto* count = std::get_if<std::uint8_t>(&at(key))) return *count;
  return std::nullopt;
}

}  // namespace sonorix::core
