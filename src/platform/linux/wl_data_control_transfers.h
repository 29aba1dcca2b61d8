#pragma once

#include <poll.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/linux/wl_data_control_handles.h"

namespace sonorix::platform::wl {

// The clipboard content being written to other programs' pipes. Writes never block: whatever a
// pipe does not take at once waits for the dispatch loop's next poll. A reader that stops
// reading is given up on after a while, and one that closed its end (EPIPE) is dropped.
class OutgoingTransfers {
 public:
  // Writes `bytes` to `fd`, then closes it. `keep` keeps the memory behind `bytes` alive.
  void start(UniqueFd fd, std::string_view bytes, std::shared_ptr<const void> keep);

  // Appends one POLLOUT entry per unfinished transfer, in order.
  void add_poll_entries(std::vector<pollfd>& entries) const;
  // Continues the transfers after a poll; `entries` are the ones add_poll_entries appended.
  void resume(const pollfd* entries);
  // How long the dispatch loop may sleep before a stalled reader must be given up.
  std::optional<std::chrono::milliseconds> next_deadline() const;

 private:
  struct Transfer {
    UniqueFd fd;
    std::string_view rest;
    std::shared_ptr<const void> keep;
    std::chrono::steady_clock::time_point give_up_at;
  };
  // False when the transfer has ended (all written, or the reader is gone).
  static bool write_some(Transfer& transfer);

  std::vector<Transfer> transfers_;
};

// How long a reader may stall before its transfer is abandoned.
inline constexpr std::chrono::seconds kStalledReaderLimit{5};

}  // namespace sonorix::platform::wl
