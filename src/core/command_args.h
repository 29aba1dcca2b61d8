#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace sonorix::core {

// The decoded arguments of one command request. Keys are those of the command's schema; a
// "text or null" or "small count" argument that was missing or null reads as empty.
class CommandArgs {
 public:
  using Value = std::variant<std::monostate, std::string, bool, std::uint8_t, double>;

  void set(std::string key, Value value) { values_[std::move(key)] = std::move(value); }

  const std::string& text(const std::string& key) const { return std::get<std::string>(at(key)); }
  std::optional<std::string> optional_text(const std::string& key) const;
  bool boolean(const std::string& key) const { return std::get<bool>(at(key)); }
  std::optional<std::uint8_t> small_count(const std::string& key) const;
  double number(const std::string& key) const { return std::get<double>(at(key)); }

 private:
  const Value& at(const std::string& key) const;
  std::map<std::string, Value> values_;
};

}  // namespace sonorix::core
