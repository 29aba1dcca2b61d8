/*
 * Moves exact byte counts over stream sockets, where one system call may transfer only a part.
 * Sending gathers the pieces into one list and advances through it after each write; receiving
 * repeats until the wanted size has arrived.
 */
#include "platform/linux/unix_socket_io.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sonorix::platform {
namespace {

// At most this many pieces in one write (far below the system's IOV_MAX).
constexpr std::size_t kPiecesPerWrite = 64;

}  // namespace

bool send_all(int fd, std::string_view bytes) {
  return send_all(fd, std::vector<std::string_view>{bytes});
}

bool send_all(int fd, const std::vector<std::string_view>& pieces) {
  std::vector<iovec> parts;
  // Empty pieces are left out: a write of zero bytes would return 0, which counts as a failure
  // below.
  for (const std::string_view piece : pieces)
    if (!piece.empty()) parts.push_back({const_cast<char*>(piece.data()), piece.size()});
  std::size_t first = 0;
  while (first < parts.size()) {
    msghdr message{};
    message.msg_iov = parts.data() + first;
    message.msg_iovlen = std::min(parts.size() - first, kPiecesPerWrite);
    const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    // With pieces of 10 and 20 bytes and 15 sent, the first is done and the second continues 5
    // bytes in, with 15 left.
    auto left = static_cast<std::size_t>(sent);
    while (first < parts.size() && left >= parts[first].iov_len) left -= parts[first++].iov_len;
    if (left > 0) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
  return true;
}

bool receive_exact(int fd, char* out, std::size_t size) {
  while (size > 0) {
    const ssize_t got = recv(fd, out, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

void end_sending(int fd) { shutdown(fd, SHUT_WR); }

void close_socket(int fd) { close(fd); }

}  // namespace sonorix::platform
