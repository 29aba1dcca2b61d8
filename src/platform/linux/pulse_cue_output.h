#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/cue_output.h"
#include "platform/linux/pulse_connection.h"

namespace sonorix::platform::linux_pulse {

// The cues in PulseAudio's sample cache: uploaded once over a connection of their own, each
// play a single request to the server, which mixes the cached samples into the default output.
// A background thread connects and uploads at start, and again when the server went away (it
// keeps trying for a while, for a restart) or when a cue finds no server. A missing server is
// told once on stderr (after a loss, once the retries are spent); its cues are left out.
class PulseCueOutput final : public CueOutput {
 public:
  // `server` as libpulse spells it ("unix:/path/native"); empty for the user's default server.
  explicit PulseCueOutput(std::optional<std::string> server = std::nullopt);
  ~PulseCueOutput() override;
  PulseCueOutput(const PulseCueOutput&) = delete;
  PulseCueOutput& operator=(const PulseCueOutput&) = delete;

  void play(Cue cue, double volume) override;

  // How many times both cues went up to a server; for tests.
  int uploads();

 private:
  struct Link;  // a connection with the cues uploaded on it

  void keep_ready(std::stop_token stop);
  void on_lost();

  const std::optional<std::string> server_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::shared_ptr<Link> link_;  // null while there is no usable one
  bool wanted_ = true;          // a (new) connection is wanted
  int retries_ = 0;             // attempts left after a failure, one every kRetryEvery
  bool told_missing_ = false;
  int uploads_ = 0;
  std::jthread worker_;  // last: stopped before anything it uses goes
};

}  // namespace sonorix::platform::linux_pulse
