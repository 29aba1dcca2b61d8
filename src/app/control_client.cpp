#include "app/control_client.h"

#include <cstdio>

#include "core/app_config.h"
#include "platform/single_instance.h"

namespace sonorix::app {

int send_control_request(shell::ControlRequest request) {
  const std::string_view word = shell::request_word(request);
  auto sent = platform::send_to_running_copy(core::kIdentity.identifier, word);
  if (sent) return 0;
  const bool absent = sent.error() == "no copy is running";
  std::fprintf(stderr, "sonorix --%.*s: %s%s\n", static_cast<int>(word.size()), word.data(),
               sent.error().c_str(), absent ? ": start Sonorix first" : "");
  return 1;
}

}  // namespace sonorix::app
