/*
 * Feeds clipboard bytes into readers' pipes without blocking the dispatch thread. A transfer first
 * writes what it can in start; only the remainder is queued, polled through add_poll_entries and
 * continued by resume. Entries and transfers are matched by index, so no transfer may be started
 * between those two calls.
 */
#include "platform/linux/wl_data_control_transfers.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace sonorix::platform::wl {

void OutgoingTransfers::start(UniqueFd fd, std::string_view bytes,
                              std::shared_ptr<const void> keep) {
  const int flags = ::fcntl(fd.get(), F_GETFL);
  // Without O_NONBLOCK a full pipe would halt the dispatch thread. If the flag cannot be set,
  // nothing is written.
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) < 0) return;
  Transfer transfer{std::move(fd), bytes, std::move(keep),
                    std::chrono::steady_clock::now() + kStalledReaderLimit};
  if (write_some(transfer)) transfers_.push_back(std::move(transfer));
}

void OutgoingTransfers::add_poll_entries(std::vector<pollfd>& entries) const {
  for (const auto& transfer : transfers_) entries.push_back({transfer.fd.get(), POLLOUT, 0});
}

void OutgoingTransfers::resume(const pollfd* entries) {
  const auto now = std::chrono::steady_clock::now();
  std::vector<Transfer> unfinished;
  for (std::size_t i = 0; i < transfers_.size(); ++i) {
    Transfer& transfer = transfers_[i];
    // Any event counts, not just POLLOUT: after a hang-up the write fails and thereby ends the
    // transfer.
    if (entries[i].revents != 0 && !write_some(transfer)) continue;
    if (now >= transfer.give_up_at) continue;
    unfinished.push_back(std::move(transfer));
  }
  // Ended transfers were left in the old vector, so replacing it destroys them.
  transfers_ = std::move(unfinished);
}

std::optional<std::chrono::milliseconds> OutgoingTransfers::next_deadline() const {
  if (transfers_.empty()) return std::nullopt;
  const auto earliest = std::ranges::min_element(transfers_, {}, &Transfer::give_up_at)->give_up_at;
  const auto left = earliest - std::chrono::steady_clock::now();
  // Rounding up turns 0.4 ms into 1 ms, since a zero timeout would make the loop spin. A passed
  // deadline becomes 0, because poll takes a negative timeout as endless.
  return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(left));
}

bool OutgoingTransfers::write_some(Transfer& transfer) {
  while (!transfer.rest.empty()) {
    const ssize_t written = ::write(transfer.fd.get(), transfer.rest.data(), transfer.rest.size());
    if (written > 0) {
      transfer.rest.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // EAGAIN: the pipe is full, wait for the reader. Anything else (EPIPE) ends the transfer.
    return written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return false;
}

}  // namespace sonorix::platform::wl
