#include "platform/linux/unix_single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace sonorix::platform::linux_unix {
namespace {

using namespace std::chrono_literals;

constexpr char kReply[] = "ok\n";
constexpr auto kConnectPatience = 3s;  // the running copy may still be starting
constexpr int kReplyTimeoutMs = 3000;

std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// A directory that is ours, not a link, and closed to everybody else.
bool is_private_dir(const std::filesystem::path& dir) {
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

bool socket_address(const std::filesystem::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool peer_is_us(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Asks the copy that holds the lock to come forward; waits for its answer.
std::string ask_running_copy(const std::filesystem::path& socket_path) {
  sockaddr_un address;
  if (!socket_address(socket_path, address)) return "the socket path is too long";
  const auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
  while (true) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return os_error("socket");
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
      std::string problem;
      if (!peer_is_us(fd)) {
        problem = "the socket belongs to another user";
      } else {
        pollfd wait{fd, POLLIN, 0};
        char reply[sizeof(kReply)] = {};
        if (poll(&wait, 1, kReplyTimeoutMs) != 1 || read(fd, reply, sizeof(reply) - 1) <= 0)
          problem = "the running copy did not answer";
      }
      close(fd);
      return problem;
    }
    const std::string failure = os_error("connect");
    close(fd);
    if (std::chrono::steady_clock::now() >= deadline) return failure;
    std::this_thread::sleep_for(50ms);
  }
}

}  // namespace

UnixInstanceClaim::UnixInstanceClaim(int lock_fd, int listen_fd, std::filesystem::path socket_path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {
  source_ = g_unix_fd_add(listen_fd_, G_IO_IN, &UnixInstanceClaim::on_incoming, this);
}

UnixInstanceClaim::~UnixInstanceClaim() {
  if (source_ != 0) g_source_remove(source_);
  close(listen_fd_);
  // Still under the lock: nobody else can have put a socket here meanwhile.
  unlink(socket_path_.c_str());
  close(lock_fd_);
}

void UnixInstanceClaim::on_second_start(std::function<void()> handler) {
  handler_ = std::move(handler);
  for (; pending_ > 0 && handler_; --pending_) handler_();
}

gboolean UnixInstanceClaim::on_incoming(gint, GIOCondition, gpointer self) {
  static_cast<UnixInstanceClaim*>(self)->accept_all();
  return G_SOURCE_CONTINUE;
}

void UnixInstanceClaim::accept_all() {
  int requests = 0;
  while (true) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) break;
    if (peer_is_us(fd)) {
      ++requests;
      // One short line into an empty socket buffer; the caller only waits for it.
      [[maybe_unused]] const auto written = write(fd, kReply, sizeof(kReply) - 1);
    }
    close(fd);
  }
  for (; requests > 0; --requests) {
    if (handler_) {
      handler_();
    } else {
      ++pending_;
    }
  }
}

std::filesystem::path instance_dir(const char* runtime_dir, std::string_view app_id,
                                   std::string& problem) {
  if (runtime_dir != nullptr && runtime_dir[0] == '/' && is_private_dir(runtime_dir))
    return runtime_dir;
  const std::filesystem::path fallback =
      std::filesystem::path("/tmp") / (std::string(app_id) + "-" + std::to_string(getuid()));
  if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = os_error("cannot make " + fallback.string());
    return {};
  }
  if (!is_private_dir(fallback)) {
    problem = fallback.string() + " is not a private folder of this user";
    return {};
  }
  return fallback;
}

InstanceOutcome claim_in(const std::filesystem::path& dir, std::string_view app_id) {
  InstanceOutcome outcome;
  const std::filesystem::path lock_path = dir / (std::string(app_id) + ".lock");
  const std::filesystem::path socket_path = dir / (std::string(app_id) + ".sock");
  sockaddr_un address;
  if (!socket_address(socket_path, address)) {
    outcome.problem = "the socket path " + socket_path.string() + " is too long";
    return outcome;
  }

  const int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) {
    outcome.problem = os_error("cannot open " + lock_path.string());
    return outcome;
  }
  if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    outcome.problem = held ? ask_running_copy(socket_path) : os_error("flock");
    outcome.another_runs = held;
    close(lock_fd);
    return outcome;
  }

  // We hold the lock: a socket left here belongs to a copy that has ended.
  unlink(socket_path.c_str());
  const int listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd < 0) {
    outcome.problem = os_error("socket");
    close(lock_fd);
    return outcome;
  }
  const mode_t old_mask = umask(077);
  const bool bound =
      bind(listen_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  umask(old_mask);
  if (!bound || listen(listen_fd, 8) != 0) {
    outcome.problem = os_error("cannot listen on " + socket_path.string());
    close(listen_fd);
    close(lock_fd);
    return outcome;
  }
  outcome.claim = std::make_unique<UnixInstanceClaim>(lock_fd, listen_fd, socket_path);
  return outcome;
}

}  // namespace sonorix::platform::linux_unix

namespace sonorix::platform {

InstanceOutcome claim_single_instance(std::string_view app_id) {
  std::string problem;
  const auto dir = linux_unix::instance_dir(std::getenv("XDG_RUNTIME_DIR"), app_id, problem);
  if (dir.empty()) return InstanceOutcome{nullptr, false, problem};
  return linux_unix::claim_in(dir, app_id);
}

}  // namespace sonorix::platform
