#include "wayland_desktop.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace sonorix::platform::testing {
namespace {

// How long a test waits for the desktop before it gives up; only a guard against hanging.
constexpr std::chrono::seconds kPatience{20};

}  // namespace

Child::Child(const std::vector<std::string>& argv, bool read_stdout) {
  std::vector<gchar*> args;
  for (const auto& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
  args.push_back(nullptr);
  GError* error = nullptr;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDERR_TO_DEV_NULL |
                                              (read_stdout ? 0 : G_SPAWN_STDOUT_TO_DEV_NULL));
  if (!g_spawn_async_with_pipes(nullptr, args.data(), nullptr, flags, nullptr, nullptr, &pid_,
                                nullptr, read_stdout ? &out_fd_ : nullptr, nullptr, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start " + argv[0] + ": " + message);
  }
}

Child::~Child() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  g_spawn_close_pid(pid_);
  if (out_fd_ >= 0) close(out_fd_);
}

TextTarget::TextTarget(Kind kind)
    : program_({WAYLAND_TEXT_TARGET, kind == Kind::Entry ? "entry" : "view"}, true) {
  for (auto line = next_line(); line != "focused"; line = next_line())
    if (!line) throw std::runtime_error("the text target never got the keyboard focus");
}

std::string TextTarget::wait_for_text(const std::string& expected) {
  std::string text;
  while (text != expected) {
    auto line = next_line();
    if (!line) break;
    if (!line->starts_with("text:")) continue;
    gchar* unescaped = g_strcompress(line->c_str() + 5);
    text = unescaped;
    g_free(unescaped);
  }
  return text;
}

std::optional<std::string> TextTarget::next_line() {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watch{program_.out_fd(), POLLIN, 0};
    if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) <= 0)
      return std::nullopt;
    char buffer[4096];
    const ssize_t n = read(program_.out_fd(), buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

ClipboardText::ClipboardText(const std::string& text)
    : wl_copy_({"wl-copy", "--foreground", "--", text}, false) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (output_of({"wl-paste", "--no-newline"}) != text) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("wl-copy never took the clipboard");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::string> PrivateSway::sockets() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::getenv("XDG_RUNTIME_DIR"))) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("wayland-") && entry.is_socket()) names.push_back(name);
  }
  return names;
}

std::string PrivateSway::session_dir() {
  const char* dir = std::getenv("SONORIX_SESSION_DIR");
  if (dir == nullptr) throw std::runtime_error("not inside the test desktop");
  return dir;
}

PrivateSway::PrivateSway()
    : others_(sockets()),
      sway_({"env", "-u", "WAYLAND_DISPLAY", "LD_PRELOAD=" + session_dir() + "/setuid-refused.so",
             "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
             "WLR_HEADLESS_OUTPUTS=1", "sway", "-c", session_dir() + "/sway.conf"},
            false) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (display_name_.empty()) {
    for (const std::string& name : sockets())
      if (std::find(others_.begin(), others_.end(), name) == others_.end()) display_name_ = name;
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the private sway never opened its socket");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string output_of(const std::vector<std::string>& argv) {
  Child program(argv, true);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(program.out_fd(), buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

}  // namespace sonorix::platform::testing
