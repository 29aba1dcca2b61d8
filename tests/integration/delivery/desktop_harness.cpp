/*
 * Starts desktop programs through GLib, exchanges data with them over pipes and reaps them, so
 * that tests can own the clipboard with xclip and drive zenity windows with xdotool. Short
 * commands run to their end in one call, while the clipboard owner and the dialog keep a process
 * id that their destructors stop. The pipe helpers close the descriptor they are given, so a
 * caller must not close it again.
 */
#include "desktop_harness.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace sonorix::delivery::testing {
namespace {

// The pointers borrow from `argv`, which must outlive them; the trailing null marks the end of the
// list for GLib.
std::vector<gchar*> c_argv(const std::vector<std::string>& argv) {
  std::vector<gchar*> pointers;
  for (const auto& arg : argv) pointers.push_back(const_cast<gchar*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

GPid spawn(const std::vector<std::string>& argv, int* in_fd, int* out_fd) {
  auto args = c_argv(argv);
  GPid pid = 0;
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would collect the child itself, and `waitpid` in `reap`
  // would get no status.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDERR_TO_DEV_NULL |
                                              (out_fd == nullptr ? G_SPAWN_STDOUT_TO_DEV_NULL : 0));
  if (!g_spawn_async_with_pipes(nullptr, args.data(), nullptr, flags, nullptr, nullptr, &pid, in_fd,
                                out_fd, nullptr, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start " + argv[0] + ": " + message);
  }
  return pid;
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(fd);
  return text;
}

// A pipe may take only part of the data per call, hence the loop. The close gives the child its
// end of input, which xclip needs before it can offer the content.
void write_all(int fd, const std::string& data) {
  for (std::size_t done = 0; done < data.size();) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

int reap(GPid pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  g_spawn_close_pid(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 stands for a child not started or already reaped; `kill` with 0 would signal this whole
// process group.
void stop(GPid pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  reap(pid);
}

}  // namespace

CommandOutput run_program(const std::vector<std::string>& argv, const std::string& input) {
  int in_fd = -1, out_fd = -1;
  const GPid pid = spawn(argv, &in_fd, &out_fd);
  // Fed from a second thread because a pipe holds little: a child that fills its output before it
  // has read all its input would otherwise block, and this side with it.
  std::thread feeder([&] { write_all(in_fd, input); });
  CommandOutput output;
  output.out = read_all(out_fd);
  feeder.join();
  output.status = reap(pid);
  return output;
}

std::string clipboard_as(const std::string& target) {
  return run_program({"xclip", "-o", "-selection", "clipboard", "-t", target}).out;
}

ClipboardHolder::ClipboardHolder(const std::string& content, const std::string& target) {
  int in_fd = -1;
  // `-quiet` keeps xclip in the foreground, so `pid_` stays the process that owns the clipboard
  // and `stop` reaches it.
  pid_ = spawn({"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", target}, &in_fd, nullptr);
  write_all(in_fd, content);
  // xclip owns the clipboard once it answers for it. Until then this process may still be the
  // owner, so its main loop has to answer meanwhile.
  while_serving_main_loop([&] {
    while (clipboard_as("TARGETS").find(target) == std::string::npos)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
}

ClipboardHolder::~ClipboardHolder() { stop(pid_); }

ZenityDialog::ZenityDialog(Kind kind, const std::string& title) : kind_(kind) {
  std::vector<std::string> argv = {"zenity", "--title=" + title};
  if (kind == Kind::Entry)
    argv.push_back("--entry");
  else
    argv.insert(argv.end(), {"--text-info", "--editable"});
  pid_ = spawn(argv, nullptr, &out_fd_);
  run_program({"xdotool", "search", "--sync", "--name", "^" + title + "$"});
  while (run_program({"xdotool", "getwindowfocus", "getwindowname"}).out != title + "\n")
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // GTK reads the keyboard map and readies its input method shortly after the focus arrives;
  // keys sent before that are lost on some layouts.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

ZenityDialog::~ZenityDialog() {
  if (out_fd_ >= 0) close(out_fd_);
  stop(pid_);
}

std::string ZenityDialog::submit() {
  if (kind_ == Kind::Entry) {
    run_program({"xdotool", "key", "Return"});
  } else {
    // Out of the text view, past Cancel, onto OK.
    for (const char* key : {"ctrl+Tab", "Tab", "space"}) {
      run_program({"xdotool", "key", key});
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Returns once zenity has closed its output. Resetting both members afterwards leaves the
  // destructor nothing to close or kill.
  std::string text = read_all(out_fd_);
  out_fd_ = -1;
  reap(pid_);
  pid_ = 0;
  // Zenity ends an entry's text with a newline: an empty entry arrives as "\n" and is returned as
  // "".
  if (kind_ == Kind::Entry && text.ends_with('\n')) text.pop_back();
  return text;
}

}  // namespace sonorix::delivery::testing
