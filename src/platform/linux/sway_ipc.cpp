/*
 * Speaks sway's IPC protocol over a unix socket, for single commands and for a lasting stream of
 * binding events. A command opens a connection, sends one framed request, blocks for the answer
 * and lets the connection go. A subscription starts with the same exchange, then hands the open
 * socket to an object that reads it on the GLib main loop, cuts the byte stream into messages and
 * passes the command of each binding event to the handler. The watch is added only once the
 * subscribe answer has been read, so the blocking reads and the event reads never compete for the
 * same bytes.
 */
#include "platform/linux/sway_ipc.h"

#include <glib-unix.h>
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
#include <optional>

#include "platform/linux/unique_fd.h"
#include "platform/linux/unix_socket_io.h"

namespace sonorix::platform::sway {
namespace {

// A message is "i3-ipc", the payload's length and the message type (both native 32-bit), then
// the payload. Events carry the type with the high bit set.
constexpr std::string_view kMagic = "i3-ipc";
constexpr std::uint32_t kRunCommand = 0;
constexpr std::uint32_t kSubscribe = 2;
constexpr std::uint32_t kBindingEvent = 0x80000005;
// Limits each wait for more bytes, not the whole answer: one that arrives in pieces may take
// longer in total.
constexpr int kAnswerTimeoutMs = 1000;
// 6 + 2 * 4 = 14 bytes.
constexpr std::size_t kHeaderSize = kMagic.size() + 2 * sizeof(std::uint32_t);

std::string os_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Loops because a stream socket may hand over fewer bytes than asked for. False on a timeout, an
// error or the end of the stream; a size of 0 succeeds without waiting, as an empty payload needs.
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

// The subscribe payload `["binding"]` has 11 bytes, so its message has 14 + 11 = 25, with length
// 11 and type 2 in the header.
std::string message(std::uint32_t type, std::string_view payload) {
  std::string bytes(kMagic);
  const auto length = static_cast<std::uint32_t>(payload.size());
  bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
  bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
  bytes.append(payload);
  return bytes;
}

struct Message {
  std::uint32_t type = 0;
  std::string payload;
};

// The message at the front of `bytes` and its length in bytes, or none while it is incomplete.
std::optional<std::pair<Message, std::size_t>> front_message(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  std::uint32_t length = 0;
  Message found;
  // memcpy, since the integers sit at odd places in a byte buffer and need not be aligned for a
  // direct read.
  std::memcpy(&length, bytes.data() + kMagic.size(), sizeof length);
  std::memcpy(&found.type, bytes.data() + kMagic.size() + sizeof length, sizeof found.type);
  // With a payload of 100 bytes, 113 buffered bytes still yield nothing and 114 are enough.
  if (bytes.size() < kHeaderSize + length) return std::nullopt;
  // A copy, because the caller erases these bytes from the buffer that `bytes` looks into.
  found.payload = std::string(bytes.substr(kHeaderSize, length));
  return std::pair{std::move(found), kHeaderSize + length};
}

std::expected<UniqueFd, std::string> connect_to_sway() {
  const char* path = std::getenv("SWAYSOCK");
  if (path == nullptr || *path == '\0') return std::unexpected(std::string("SWAYSOCK is not set"));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // `>=` keeps room for the terminating zero, which the strcpy below writes too.
  if (std::strlen(path) >= sizeof(address.sun_path))
    return std::unexpected(std::string("SWAYSOCK is too long"));
  std::strcpy(address.sun_path, path);

  UniqueFd socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket_fd.get() < 0) return std::unexpected(os_error("socket"));
  // The error text is built before `socket_fd` goes out of scope, so errno is still the one
  // connect set.
  if (connect(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return std::unexpected(os_error("cannot reach sway"));
  return socket_fd;
}

// Sends one request and waits for its answer's payload.
std::expected<std::string, std::string> request(int fd, std::uint32_t type,
                                                std::string_view payload) {
  if (!send_all(fd, message(type, payload)))
    return std::unexpected(os_error("cannot talk to sway"));
  std::array<char, kHeaderSize> header{};
  if (!receive_exactly(fd, header.data(), header.size()) ||
      std::string_view(header.data(), kMagic.size()) != kMagic)
    return std::unexpected(std::string("sway did not answer"));
  std::uint32_t length = 0;
  std::memcpy(&length, header.data() + kMagic.size(), sizeof length);
  std::string answer(length, '\0');
  if (!receive_exactly(fd, answer.data(), answer.size()))
    return std::unexpected(std::string("sway did not answer"));
  return answer;
}

// Reads binding events from a subscribed connection on the main loop.
class SubscribedBindings final : public BindingEvents {
 public:
  SubscribedBindings(UniqueFd socket_fd, BindingHandler handler)
      : socket_fd_(std::move(socket_fd)), handler_(std::move(handler)) {
    // The watch keeps a plain pointer to this object, which therefore must stay at its address;
    // copying is deleted below.
    watch_ = g_unix_fd_add(socket_fd_.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
                           &SubscribedBindings::on_readable, this);
  }
  // Runs before the members are destroyed, so the loop cannot call back into a dead object.
  ~SubscribedBindings() override {
    if (watch_ != 0) g_source_remove(watch_);
  }
  SubscribedBindings(const SubscribedBindings&) = delete;
  SubscribedBindings& operator=(const SubscribedBindings&) = delete;

 private:
  static gboolean on_readable(gint fd, GIOCondition, gpointer self_pointer) {
    auto* self = static_cast<SubscribedBindings*>(self_pointer);
    std::array<char, 4096> chunk{};
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n <= 0) {  // sway is gone: nothing more will come
      // Returning G_SOURCE_REMOVE destroys the source, so its id is cleared to keep the destructor
      // from removing it a second time.
      self->watch_ = 0;
      return G_SOURCE_REMOVE;
    }
    self->pending_.append(chunk.data(), static_cast<std::size_t>(n));
    // One read may bring several messages or end inside one; an incomplete rest stays in
    // `pending_` until the next read completes it.
    while (auto front = front_message(self->pending_)) {
      self->pending_.erase(0, front->second);
      if (front->first.type == kBindingEvent) self->deliver(front->first.payload);
    }
    return G_SOURCE_CONTINUE;
  }

  // {"change": "run", "binding": {"command": "…", …}}
  void deliver(const std::string& payload) const {
    // With exceptions off, bad JSON gives a discarded value, which is no object and is dropped
    // like other unexpected shapes.
    const auto event = nlohmann::json::parse(payload, nullptr, false);
    if (!event.is_object()) return;
    const auto binding = event.find("binding");
    if (binding == event.end() || !binding->is_object()) return;
    const auto command = binding->find("command");
    if (command != binding->end() && command->is_string())
      handler_(command->get_ref<const std::string&>());
  }

  UniqueFd socket_fd_;
  BindingHandler handler_;
  std::string pending_;
  guint watch_ = 0;
};

}  // namespace

// Uses a new connection per call and blocks the caller meanwhile. The first refused result fails
// the whole call, though other commands in the same string may have run.
std::expected<void, std::string> run_command(std::string_view command) {
  auto socket_fd = connect_to_sway();
  if (!socket_fd) return std::unexpected(socket_fd.error());
  auto answer = request(socket_fd->get(), kRunCommand, command);
  if (!answer) return std::unexpected(answer.error());
  // One result per command: [{"success": true}] or [{"success": false, "error": "…"}].
  const auto results = nlohmann::json::parse(*answer, nullptr, false);
  if (!results.is_array() || results.empty())
    return std::unexpected("sway answered \"" + std::string(command) + "\" with: " + *answer);
  for (const auto& result : results) {
    // On a value that is no object, `find` gives end() instead of throwing, so it may come before
    // the is_object test.
    const auto success = result.find("success");
    if (result.is_object() && success != result.end() && success->is_boolean() && *success)
      continue;
    const auto error = result.is_object() ? result.find("error") : result.end();
    // Without an error text of its own the refusal quotes the raw answer: `[{"success": false}]`
    // is shown as it stands.
    const bool said = result.is_object() && error != result.end() && error->is_string();
    return std::unexpected("sway refused \"" + std::string(command) +
                           "\": " + (said ? error->get<std::string>() : *answer));
  }
  return {};
}

std::expected<std::unique_ptr<BindingEvents>, std::string> subscribe_to_bindings(
    BindingHandler handler) {
  auto socket_fd = connect_to_sway();
  if (!socket_fd) return std::unexpected(socket_fd.error());
  auto answer = request(socket_fd->get(), kSubscribe, R"(["binding"])");
  if (!answer) return std::unexpected(answer.error());
  const auto result = nlohmann::json::parse(*answer, nullptr, false);
  // `value` throws on anything but an object, so the is_object test has to come first.
  if (!result.is_object() || result.value("success", false) != true)
    return std::unexpected("sway refused to report its key bindings: " + *answer);
  return std::make_unique<SubscribedBindings>(std::move(*socket_fd), std::move(handler));
}

}  // namespace sonorix::platform::sway
