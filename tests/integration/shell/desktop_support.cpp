/*
 * Lets GTK tests drive a real X desktop: they start programs, send keys through xdotool and ask
 * the X server what became of a window. Waiting goes through pump_until, which alternates GTK's
 * main loop with a condition, so the test's own windows keep answering meanwhile. Child gathers
 * its output without blocking, and ZenityEntry builds on it to supply a focused window. The window
 * queries share one X connection, opened on first use.
 */
#include "desktop_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace sonorix::shell::testing {
namespace {

using Clock = std::chrono::steady_clock;

Display* test_display() {
  static Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) throw std::runtime_error("no X display");
  return display;
}

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so it closes them, adds an escaped
  // quote and reopens them: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void read_available(int fd, std::string& into) {
  if (fd < 0) return;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // End of file, an error and an empty non-blocking pipe all end the loop here.
    if (n <= 0) return;
    into.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (!done()) {
    // The condition is tested before the clock, so it runs at least once even with a zero timeout.
    if (Clock::now() > end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void pump_for(std::chrono::milliseconds duration) {
  const auto end = Clock::now() + duration;
  // The extra second lets the condition, not the timeout, end the wait.
  pump_until([&] { return Clock::now() > end; }, duration + std::chrono::seconds(1));
}

CommandOutput run_command(const std::string& command) {
  CommandOutput result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

Child::Child(std::vector<std::string> argv) {
  std::array<int, 2> in{}, out{}, err{};
  if (pipe(in.data()) != 0 || pipe(out.data()) != 0 || pipe(err.data()) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The child must not keep the original pipe ends: holding in[1] itself, it would never see end
  // of file on its stdin.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const int spawned = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  in_ = in[1];
  out_fd_ = out[0];
  err_fd_ = err[0];
  // drain() reads until nothing is left, which would hang on a quiet child if these ends could
  // block.
  fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
}

Child::~Child() {
  // A set status means wait_exit has already reaped the child, and its pid may by now belong to
  // another process.
  if (!status_) {
    kill(pid_, SIGTERM);
    int status = 0;
    // The child has about one second, 100 polls of 10 ms, to leave on SIGTERM. Once a poll has
    // reaped it, the next waitpid returns -1 rather than 0 and SIGKILL is skipped.
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  for (int fd : {in_, out_fd_, err_fd_})
    if (fd >= 0) ::close(fd);
}

void Child::write_line(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("write to child failed");
}

void Child::drain() {
  read_available(out_fd_, out_);
  read_available(err_fd_, err_);
}

std::optional<std::string> Child::read_line(std::chrono::milliseconds timeout) {
  std::optional<std::string> line;
  pump_until(
      [&] {
        drain();
        // With "ready\nab" buffered and consumed_ at 0, newline is 5: the caller gets "ready",
        // consumed_ becomes 6 and "ab" waits for its own newline. out_ is not shortened, so out()
        // still shows everything.
        const auto newline = out_.find('\n', consumed_);
        if (newline == std::string::npos) return false;
        line = out_.substr(consumed_, newline - consumed_);
        consumed_ = newline + 1;
        return true;
      },
      timeout);
  return line;
}

std::optional<int> Child::wait_exit(std::chrono::milliseconds timeout) {
  pump_until(
      [&] {
        drain();
        if (status_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        // Death by a signal is reported as shells do it: SIGTERM, 15, reads as 143.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      timeout);
  // Picks up what the child wrote between the last drain and its exit.
  drain();
  return status_;
}

const std::string& Child::out() {
  drain();
  return out_;
}

const std::string& Child::err() {
  drain();
  return err_;
}

ZenityEntry::ZenityEntry(const std::string& title)
    : title_(title), child_({"zenity", "--entry", "--title=" + title}) {
  const auto found = run_command("xdotool search --sync --name " + shell_quote("^" + title + "$"));
  // Several matches print one id per line and the first is taken. Without an id stoul throws, and
  // child_, already built, is destroyed and ends zenity.
  xid_ = std::stoul(found.out.substr(0, found.out.find('\n')));
  if (!focus_window(xid_)) throw std::runtime_error("zenity did not get the focus");
  // Let the entry settle so the first keys typed are not lost.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

std::string focused_window_name() {
  auto name = run_command("xdotool getwindowfocus getwindowname 2>/dev/null").out;
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

bool focus_window(unsigned long xid) {
  run_command("xdotool windowactivate --sync " + std::to_string(xid) + " 2>/dev/null");
  const auto want = run_command("xdotool getwindowname " + std::to_string(xid)).out;
  // want still carries the newline that focused_window_name strips, hence the one added back.
  return pump_until([&] { return focused_window_name() + "\n" == want; });
}

bool has_net_wm_state(unsigned long xid, const char* state) {
  Display* d = test_display();
  Atom wanted = XInternAtom(d, state, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(d, xid, XInternAtom(d, "_NET_WM_STATE", False), 0, 64,
                                        False, XA_ATOM, &type, &format, &count, &after, &data);
  bool found = false;
  // Xlib hands over format 32 data as an array of long, whatever its width, so it can be read as
  // Atom. A missing property gives format 0 and counts as the state being off.
  if (status == Success && data != nullptr && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == wanted;
  }
  if (data != nullptr) XFree(data);
  return found;
}

bool is_viewable(unsigned long xid) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(test_display(), xid, &attributes)) return false;
  return attributes.map_state == IsViewable;
}

std::pair<int, int> screen_position(unsigned long xid) {
  Display* d = test_display();
  int x = 0, y = 0;
  Window child = 0;
  // Translating the window's own origin works even when a window manager has put it inside a
  // frame, where its x and y would be relative to that frame.
  XTranslateCoordinates(d, xid, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y};
}

unsigned long xid_of(GtkWidget* window) {
  // Before it is realized, a widget has no GdkWindow to take an id from.
  gtk_widget_realize(window);
  return GDK_WINDOW_XID(gtk_widget_get_window(window));
}

std::vector<unsigned char> icon_png() {
  std::ifstream file(SONORIX_ICON_PNG, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace sonorix::shell::testing
