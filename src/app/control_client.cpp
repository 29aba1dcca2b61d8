/*
 * Carries out the options that need no new application and turns the outcome into an exit status.
 * An empty result from act_without_starting tells the caller to start the app.
 */
#include "app/control_client.h"

#include <cstdio>

#include "core/app_config.h"
#include "platform/single_instance.h"

namespace sonorix::app {

int send_control_request(shell::ControlRequest request) {
  const std::string_view word = shell::request_word(request);
  auto sent = platform::send_to_running_copy(core::kIdentity.identifier, word);
  if (sent) return 0;
  // Asking a copy that is not there to end has nothing to add; every other request needs one.
  const bool absent = sent.error() == "no copy is running";
  // Depends on the exact error text compared above; if that wording changes, the hint disappears.
  const bool hint = absent && request != shell::ControlRequest::Quit;
  // The word is a string_view, which need not end in a null, so its length is passed explicitly.
  std::fprintf(stderr, "sonorix --%.*s: %s%s\n", static_cast<int>(word.size()), word.data(),
               sent.error().c_str(), hint ? ": start Sonorix first" : "");
  return 1;
}

std::optional<int> act_without_starting(const CommandLine& line) {
  if (line.answer == Answer::Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.answer == Answer::Version) {
    std::printf("%s %s\n", core::kIdentity.product_name, core::kIdentity.version);
    return 0;
  }
  if (line.control) return send_control_request(*line.control);
  return std::nullopt;
}

}  // namespace sonorix::app
