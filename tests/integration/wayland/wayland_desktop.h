#pragma once

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

namespace sonorix::platform::testing {

// A program found on PATH, with its stdout on a pipe if asked; stopped by SIGTERM and reaped
// when this object is destroyed.
class Child {
 public:
  Child(const std::vector<std::string>& argv, bool read_stdout);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  int out_fd() const { return out_fd_; }

 private:
  GPid pid_ = 0;
  int out_fd_ = -1;
};

// The text-field program on the compositor WAYLAND_DISPLAY names. Made, it has the keyboard focus.
class TextTarget {
 public:
  enum class Kind { Entry, TextView };

  explicit TextTarget(Kind kind);
  TextTarget(const TextTarget&) = delete;
  TextTarget& operator=(const TextTarget&) = delete;

  // Waits until the field holds `expected` and returns it; if it never does, returns the last
  // text the field held.
  std::string wait_for_text(const std::string& expected);

 private:
  // The next line the program writes, without its line feed; nothing when it ends or hangs.
  std::optional<std::string> next_line();

  Child program_;
  std::string pending_;
};

// Text on the clipboard, served by wl-copy until this object is destroyed.
class ClipboardText {
 public:
  explicit ClipboardText(const std::string& text);
  ClipboardText(const ClipboardText&) = delete;
  ClipboardText& operator=(const ClipboardText&) = delete;

 private:
  Child wl_copy_;
};

// A headless sway of the test's own, beside the test desktop's, made as the desktop makes its
// own (so it needs SONORIX_SESSION_DIR). Made, its socket accepts connections.
class PrivateSway {
 public:
  PrivateSway();

  // Its WAYLAND_DISPLAY.
  const std::string& display_name() const { return display_name_; }

 private:
  static std::vector<std::string> sockets();
  static std::string session_dir();

  std::vector<std::string> others_;
  Child sway_;
  std::string display_name_;
};

// Runs a program found on PATH to its end and returns what it wrote to stdout.
std::string output_of(const std::vector<std::string>& argv);

}  // namespace sonorix::platform::testing
