#include "clipboard_programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace sonorix::platform::wl::testing {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  int get() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Standard input from memory, so that it may be larger than a pipe holds.
Fd input_holding(std::string_view content) {
  Fd input(::memfd_create("program-input", MFD_CLOEXEC));
  if (input.get() < 0) throw std::runtime_error("memfd_create failed");
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t written = ::write(input.get(), content.data() + done, content.size() - done);
    if (written <= 0) throw std::runtime_error("writing the program's input failed");
    done += static_cast<std::size_t>(written);
  }
  ::lseek(input.get(), 0, SEEK_SET);
  return input;
}

// Runs `argv` with `input` as standard input. Standard output is collected when `collect`, else
// it and standard error go to /dev/null (for programs that leave a server behind).
ProgramRun run(const std::vector<std::string>& argv, std::string_view input, bool collect) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  Fd stdin_fd = input_holding(input);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  Fd out_read(ends[0]);
  Fd out_write(ends[1]);
  FileActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), stdin_fd.get(), STDIN_FILENO);
  if (collect) {
    posix_spawn_file_actions_adddup2(actions.get(), out_write.get(), STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  out_write.close();

  ProgramRun result{-1, {}};
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(out_read.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace

ProgramRun wl_paste(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"wl-paste"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, {}, true);
}

std::string pasted_text() { return wl_paste({"-n"}).output; }

int wl_copy(std::string_view content, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"wl-copy"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, content, false).exit_code;
}

}  // namespace sonorix::platform::wl::testing
