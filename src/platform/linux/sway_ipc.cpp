#include "platform/linux/sway_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/linux/unique_fd.h"
#include "platform/linux/unix_socket_io.h"

namespace sonorix::platform::sway {
namespace {

// A message is "i3-ipc", the payload's length and the message type (both native 32-bit), then
// the payload.
constexpr std::string_view kMagic = "i3-ipc";
constexpr std::uint32_t kRunCommand = 0;
constexpr int kAnswerTimeoutMs = 1000;
constexpr std::size_t kHeaderSize = kMagic.size() + 2 * sizeof(std::uint32_t);

std::string os_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool receive_exactly(int fd, char* into, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, kAnswerTimeoutMs) != 1) return false;
    const ssize_t n = read(fd, into + got, size - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::string message(std::uint32_t type, std::string_view payload) {
  std::string bytes(kMagic);
  const auto length = static_cast<std::uint32_t>(payload.size());
  bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
  bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
  bytes.append(payload);
  return bytes;
}

}  // namespace

std::expected<void, std::string> run_command(std::string_view command) {
  const char* path = std::getenv("SWAYSOCK");
  if (path == nullptr || *path == '\0') return std::unexpected(std::string("SWAYSOCK is not set"));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof(address.sun_path))
    return std::unexpected(std::string("SWAYSOCK is too long"));
  std::strcpy(address.sun_path, path);

  UniqueFd socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket_fd.get() < 0) return std::unexpected(os_error("socket"));
  if (connect(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return std::unexpected(os_error("cannot reach sway"));
  if (!send_all(socket_fd.get(), message(kRunCommand, command)))
    return std::unexpected(os_error("cannot talk to sway"));

  std::array<char, kHeaderSize> header{};
  if (!receive_exactly(socket_fd.get(), header.data(), header.size()) ||
      std::string_view(header.data(), kMagic.size()) != kMagic)
    return std::unexpected(std::string("sway did not answer"));
  std::uint32_t length = 0;
  std::memcpy(&length, header.data() + kMagic.size(), sizeof length);
  std::string answer(length, '\0');
  if (!receive_exactly(socket_fd.get(), answer.data(), answer.size()))
    return std::unexpected(std::string("sway did not answer"));
  // One result per command: [{"success": true}] or [{"success": false, "error": "…"}].
  const auto results = nlohmann::json::parse(answer, nullptr, false);
  if (!results.is_array() || results.empty())
    return std::unexpected("sway answered \"" + std::string(command) + "\" with: " + answer);
  for (const auto& result : results) {
    const auto success = result.find("success");
    if (result.is_object() && success != result.end() && success->is_boolean() && *success)
      continue;
    const auto error = result.is_object() ? result.find("error") : result.end();
    const bool said = result.is_object() && error != result.end() && error->is_string();
    return std::unexpected("sway refused \"" + std::string(command) +
                           "\": " + (said ? error->get<std::string>() : answer));
  }
  return {};
}

}  // namespace sonorix::platform::sway
