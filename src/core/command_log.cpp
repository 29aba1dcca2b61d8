/*
 * Builds the log line for a failed command, gathering the argument values to hide and passing them
 * to logging::redact with the error text.
 */
#include "core/command_log.h"

#include <array>
#include <vector>

#include "logging/redaction.h"

namespace sonorix::core {
namespace {

// The arguments whose values never reach the log.
constexpr std::array<std::string_view, 3> kSecretArgs = {"apiKey", "key", "text"};

// The views point into the payload's own strings, so the payload must outlive them; get_ref gives
// a reference where a temporary copy would leave them dangling. A bytes payload yields none.
std::vector<std::string_view> secret_values(const CommandPayload& payload) {
  std::vector<std::string_view> secrets;
  const Json* args = std::get_if<Json>(&payload);
  if (args == nullptr || !args->is_object()) return secrets;
  for (const std::string_view key : kSecretArgs) {
    const auto value = args->find(key);
    if (value != args->end() && value->is_string())
      secrets.push_back(value->get_ref<const std::string&>());
  }
  return secrets;
}

}  // namespace

std::string command_failure_line(std::string_view command, const CommandPayload& payload,
                                 std::string_view error, std::chrono::milliseconds elapsed) {
  return std::string(command) + " failed after " + std::to_string(elapsed.count()) +
         " ms: " + logging::redact(error, secret_values(payload));
}

}  // namespace sonorix::core
