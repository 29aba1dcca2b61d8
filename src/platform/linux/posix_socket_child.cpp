/*
 * Starts a helper process that talks to the application over a socket pair, and kills or reaps it
 * by pid. The parent keeps one end; the child finds the other as its standard input, which
 * socket_to_application() returns on the helper's side.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/socket_child.h"

extern char** environ;

namespace sonorix::platform {

std::expected<SocketChild, std::string> start_socket_child(
    const std::string& program, const std::vector<std::string>& arguments) {
  int ends[2];
  // Both ends close on exec, so the child keeps only the duplicate made on its standard input,
  // which does not carry that flag.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return std::unexpected(std::string("no socket for the helper: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  // The child starts with no signal blocked and the default handling of each, whatever the
  // starting thread had.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The error number is the return value, not errno.
  const int failed =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // If the parent kept this end open, it would not see end of file when the child exits.
  close(ends[1]);
  if (failed != 0) {
    close(ends[0]);
    return std::unexpected("cannot start " + program + ": " + std::strerror(failed));
  }
  return SocketChild{.pid = pid, .socket = ends[0]};
}

// The killed child stays a zombie until wait_for_child() reaps it.
void kill_child(int pid) { kill(pid, SIGKILL); }

void wait_for_child(int pid) {
  // Only an interrupted wait is repeated; other errors, such as no such child, end the loop.
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

int socket_to_application() {
  // Closes every inherited descriptor from 3 up, leaving the three standard ones.
  close_range(3, ~0U, 0);
  return STDIN_FILENO;
}

std::string program_beside_self(const std::string& name) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return name;
  return (self.parent_path() / name).string();
}

}  // namespace sonorix::platform
