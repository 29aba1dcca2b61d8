#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sonorix::platform {

// This process's claim to be the user's only running copy. Releasing it (destroying the object)
// lets the next start become the running copy.
class InstanceClaim {
 public:
  virtual ~InstanceClaim() = default;
  // Called on the main thread each time a later start asks this copy to come forward. Requests
  // that arrive before a handler is set are handed to it when it is set.
  virtual void on_second_start(std::function<void()> handler) = 0;
  // Called on the main thread for each request a control command sends (see
  // send_to_running_copy); returns whether the request was accepted. Requests that arrive before
  // a handler is set are accepted and handed to it when it is set.
  virtual void on_request(std::function<bool(std::string_view request)> handler) = 0;
};

struct InstanceOutcome {
  // This process is the running copy; requests of later starts reach the claim.
  std::unique_ptr<InstanceClaim> claim;
  // Another copy runs; it has been asked to come forward (see `problem` if that failed).
  bool another_runs = false;
  // Why the claim or the request could not be made; empty when all went well.
  std::string problem;
};

// Claims the single-instance lock of `app_id` for the current user, or asks the copy that holds
// it to come forward. Call it on the main thread before the event loop runs; the claim's
// requests are served by that loop.
InstanceOutcome claim_single_instance(std::string_view app_id);

// Hands a one-word request ("press", "toggle", …) to the user's running copy of `app_id` and
// waits until that copy has accepted it. Never starts or claims anything: fails with a sentence
// when no copy runs, when it refused the request or did not answer.
std::expected<void, std::string> send_to_running_copy(std::string_view app_id,
                                                      std::string_view request);

}  // namespace sonorix::platform
