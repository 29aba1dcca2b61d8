/*
 * Keeps one copy of the program running per user and carries short requests from later starts to
 * it. The exclusive flock decides who runs; the unix socket beside it only carries messages. A
 * start that gets the lock replaces any leftover socket, listens and returns a claim that serves
 * connections on the GLib main loop; one that finds the lock held sends "forward" and waits for
 * the answer. Requests that come before a handler is set are kept and replayed once it is. Each
 * end checks that the other runs under the same user id.
 */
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
#include <optional>
#include <thread>

#include "platform/linux/unix_socket_io.h"

namespace sonorix::platform::linux_unix {
namespace {

using namespace std::chrono_literals;

// One line each way: the request ("forward" for a later start, else a control request such as
// "press"), then the running copy's answer.
constexpr std::string_view kForward = "forward";
// Both answers carry their newline because they are sent as they stand; `read_line` strips it on
// the other side.
constexpr std::string_view kAccepted = "ok\n";
constexpr std::string_view kRefused = "refused\n";
constexpr std::size_t kLongestRequest = 64;
constexpr auto kConnectPatience = 3s;  // the running copy may still be starting
// Well above the time the running copy gives a request line, so its answer can still arrive after
// a slow read.
constexpr int kReplyTimeoutMs = 3000;
// Short, because `serve` waits for the line on the main loop and holds up everything else there.
constexpr int kRequestTimeoutMs = 500;

std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// A directory that is ours, not a link, and closed to everybody else.
bool is_private_dir(const std::filesystem::path& dir) {
  struct stat info {};
  // lstat does not follow links, so a link to a private folder is seen as a link and fails
  // S_ISDIR.
  if (lstat(dir.c_str(), &info) != 0) return false;
  // 077 covers the bits of group and others: 0700 passes, while 0750 leaves 050 and fails.
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

bool socket_address(const std::filesystem::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The text and its terminating zero must both fit, so a path exactly as long as sun_path is
  // refused.
  if (text.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// The kernel supplies this user id, not the peer itself. When it cannot be had, the peer counts as
// a stranger.
bool peer_is_us(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Reads one line of at most `limit` bytes, waiting at most `timeout_ms` for it; the line without
// its end, or nothing when none came.
std::optional<std::string> read_line(int fd, int timeout_ms, std::size_t limit) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (line.size() <= limit) {
    // Worked out anew each round, so bytes that trickle in do not extend the deadline. A rest
    // below one millisecond truncates to 0 and ends the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) != 1) return {};
    char chunk[kLongestRequest + 1];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return {};
    line.append(chunk, static_cast<std::size_t>(got));
    // Whatever follows the first newline is dropped, as each side sends a single line.
    if (const auto end = line.find('\n'); end != std::string::npos) return line.substr(0, end);
  }
  return {};
}

// Sends one request to the copy listening on the socket and waits for its answer; empty when it
// was accepted, else why not.
std::string exchange(int fd, std::string_view request) {
  if (!peer_is_us(fd)) return "the socket belongs to another user";
  if (!send_all(fd, std::string(request) + "\n")) return os_error("send");
  const auto reply = read_line(fd, kReplyTimeoutMs, kLongestRequest);
  if (!reply) return "the running copy did not answer";
  if (*reply + "\n" != kAccepted) return "the running copy refused the request";
  return {};
}

// The caller owns the returned descriptor and must close it. On -1, errno tells why, and callers
// rely on it.
int connect_to(const sockaddr_un& address) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
  // close may change errno, so connect's value is put back after it.
  const int error = errno;
  close(fd);
  errno = error;
  return -1;
}

// Asks the copy that holds the lock to come forward; waits for its answer.
std::string ask_running_copy(const std::filesystem::path& socket_path) {
  sockaddr_un address;
  if (!socket_address(socket_path, address)) return "the socket path is too long";
  const auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
  // The other copy takes the lock before it listens, so a connect may fail while it is still
  // starting. Only connecting is retried, every 50 ms until the deadline; once connected, the
  // outcome of the exchange is final.
  while (true) {
    const int fd = connect_to(address);
    if (fd >= 0) {
      std::string problem = exchange(fd, kForward);
      close(fd);
      return problem;
    }
    // Taken at once, before the clock and the sleep can change errno.
    const std::string failure = os_error("connect");
    if (std::chrono::steady_clock::now() >= deadline) return failure;
    std::this_thread::sleep_for(50ms);
  }
}

}  // namespace

// Takes over both descriptors. The listening one must be non-blocking, or `accept_all` would hang
// once its queue is empty.
UnixInstanceClaim::UnixInstanceClaim(int lock_fd, int listen_fd, std::filesystem::path socket_path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {
  source_ = g_unix_fd_add(listen_fd_, G_IO_IN, &UnixInstanceClaim::on_incoming, this);
}

UnixInstanceClaim::~UnixInstanceClaim() {
  // Removed before the descriptor is closed, so the loop never watches a closed number that may be
  // in use again.
  if (source_ != 0) g_source_remove(source_);
  close(listen_fd_);
  // Still under the lock: nobody else can have put a socket here meanwhile.
  unlink(socket_path_.c_str());
  // Closing the last descriptor of the locked file gives up the flock; from here on another start
  // can claim.
  close(lock_fd_);
}

// Makes up for starts that came too early: with `pending_` at 2, the handler runs twice at once.
// An empty handler leaves the count as it is.
void UnixInstanceClaim::on_second_start(std::function<void()> handler) {
  handler_ = std::move(handler);
  for (; pending_ > 0 && handler_; --pending_) handler_();
}

gboolean UnixInstanceClaim::on_incoming(gint, GIOCondition, gpointer self) {
  static_cast<UnixInstanceClaim*>(self)->accept_all();
  return G_SOURCE_CONTINUE;
}

void UnixInstanceClaim::on_request(std::function<bool(std::string_view)> handler) {
  request_handler_ = std::move(handler);
  // Moved out first, so a handler that leads back here or to `serve` cannot change the list being
  // walked. The replayed results go nowhere, since those senders have already been told "ok".
  auto pending = std::move(pending_requests_);
  pending_requests_.clear();
  for (const auto& request : pending)
    if (request_handler_) request_handler_(request);
}

void UnixInstanceClaim::accept_all() {
  while (true) {
    // Non-blocking for the accepted socket too, so that a peer which does not read cannot stall
    // the main loop in a send.
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) break;
    if (peer_is_us(fd)) serve(fd);
    close(fd);
  }
}

void UnixInstanceClaim::serve(int fd) {
  // A sender that says nothing is a later start of an older build: it only waits to be told
  // that this copy came forward.
  const std::string request = read_line(fd, kRequestTimeoutMs, kLongestRequest).value_or("");
  // Stays true for a request that is only stored, so its sender hears "ok" before any handler has
  // seen it.
  bool accepted = true;
  if (request.empty() || request == kForward) {
    if (handler_) {
      handler_();
    } else {
      ++pending_;
    }
  } else if (request_handler_) {
    accepted = request_handler_(request);
  } else {
    pending_requests_.push_back(request);
  }
  // Sent after the handler has returned, so the handler's run time counts against the sender's
  // reply timeout.
  send_all(fd, accepted ? kAccepted : kRefused);
}

std::filesystem::path instance_dir(const char* runtime_dir, std::string_view app_id,
                                   std::string& problem) {
  // A relative path is refused, as it would name different folders for copies started in different
  // places.
  if (runtime_dir != nullptr && runtime_dir[0] == '/' && is_private_dir(runtime_dir))
    return runtime_dir;
  const std::filesystem::path fallback =
      std::filesystem::path("/tmp") / (std::string(app_id) + "-" + std::to_string(getuid()));
  // For user 1000 the folder is "/tmp/<app_id>-1000". EEXIST is no failure yet: a folder found
  // there has to pass the same privacy test below.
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

// Sets `claim` only when this copy is now the running one. With `another_runs` set, an empty
// `problem` means that the other copy came forward.
InstanceOutcome claim_in(const std::filesystem::path& dir, std::string_view app_id) {
  InstanceOutcome outcome;
  const std::filesystem::path lock_path = dir / (std::string(app_id) + ".lock");
  const std::filesystem::path socket_path = dir / (std::string(app_id) + ".sock");
  sockaddr_un address;
  if (!socket_address(socket_path, address)) {
    outcome.problem = "the socket path " + socket_path.string() + " is too long";
    return outcome;
  }

  // The lock file is left in place at exit. Were it unlinked, two starts could each lock a
  // different file under the same name.
  const int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) {
    outcome.problem = os_error("cannot open " + lock_path.string());
    return outcome;
  }
  if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before the calls below can change errno. EWOULDBLOCK alone means that another copy
    // holds the lock.
    const bool held = errno == EWOULDBLOCK;
    outcome.problem = held ? ask_running_copy(socket_path) : os_error("flock");
    outcome.another_runs = held;
    close(lock_fd);
    return outcome;
  }

  // We hold the lock: a socket left here belongs to a copy that has ended.
  unlink(socket_path.c_str());
  // bind fails with EADDRINUSE when the path exists, which is why the old socket file had to go
  // first.
  const int listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd < 0) {
    outcome.problem = os_error("socket");
    close(lock_fd);
    return outcome;
  }
  // bind creates the socket file, and this mask denies group and others any access to it. The mask
  // belongs to the whole process, so it is restored right after.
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

std::expected<void, std::string> send_request_in(const std::filesystem::path& dir,
                                                 std::string_view app_id,
                                                 std::string_view request) {
  const std::filesystem::path socket_path = dir / (std::string(app_id) + ".sock");
  sockaddr_un address;
  if (!socket_address(socket_path, address))
    return std::unexpected("the socket path " + socket_path.string() + " is too long");
  const int fd = connect_to(address);
  if (fd < 0) {
    // ENOENT: there is no socket file. ECONNREFUSED: a file is there, but nobody listens on it.
    // Neither is retried, unlike in `ask_running_copy`.
    if (errno == ENOENT || errno == ECONNREFUSED)
      return std::unexpected(std::string("no copy is running"));
    return std::unexpected(os_error("cannot reach the running copy: connect"));
  }
  const std::string problem = exchange(fd, request);
  close(fd);
  if (!problem.empty()) return std::unexpected(problem);
  return {};
}

}  // namespace sonorix::platform::linux_unix

namespace sonorix::platform {

InstanceOutcome claim_single_instance(std::string_view app_id) {
  std::string problem;
  const auto dir = linux_unix::instance_dir(std::getenv("XDG_RUNTIME_DIR"), app_id, problem);
  if (dir.empty()) return InstanceOutcome{nullptr, false, problem};
  return linux_unix::claim_in(dir, app_id);
}

// Finds the folder the same way as `claim_single_instance`, so both arrive at the same socket for
// one `app_id` and environment.
std::expected<void, std::string> send_to_running_copy(std::string_view app_id,
                                                      std::string_view request) {
  std::string problem;
  const auto dir = linux_unix::instance_dir(std::getenv("XDG_RUNTIME_DIR"), app_id, problem);
  if (dir.empty()) return std::unexpected(problem);
  return linux_unix::send_request_in(dir, app_id, request);
}

}  // namespace sonorix::platform
