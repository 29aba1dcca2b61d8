#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sonorix::shell::testing {

// Runs GTK's main loop until `done` holds or `timeout` passes; true when it held.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs GTK's main loop for a while, to let late events arrive.
void pump_for(std::chrono::milliseconds duration);

// Runs a shell command to its end (the main loop is not run meanwhile); its status and output.
struct CommandOutput {
  int status = -1;
  std::string out;
};
CommandOutput run_command(const std::string& command);

// A child process with pipes on stdin, stdout and stderr. Destroying it kills and reaps it.
class Child {
 public:
  explicit Child(std::vector<std::string> argv);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  void write_line(const std::string& line);
  // The next stdout line, running the main loop while waiting; empty when none came in time.
  std::optional<std::string> read_line(
      std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The exit status once the child has ended (running the main loop while waiting).
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Everything the child wrote so far.
  const std::string& out();
  const std::string& err();

 private:
  void drain();

  pid_t pid_ = -1;
  int in_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
  std::size_t consumed_ = 0;
  std::optional<int> status_;
};

// A `zenity --entry` window with the keyboard focus; what it prints when it ends.
class ZenityEntry {
 public:
  explicit ZenityEntry(const std::string& title);
  const std::string& title() const { return title_; }
  unsigned long xid() const { return xid_; }
  Child& process() { return child_; }

 private:
  std::string title_;
  Child child_;
  unsigned long xid_ = 0;
};

// The name of the window that has the keyboard focus (as xdotool reports it).
std::string focused_window_name();
// Gives the keyboard focus to a window and waits until it has it.
bool focus_window(unsigned long xid);

// Window-manager facts about an X window, read from the server.
bool has_net_wm_state(unsigned long xid, const char* state);
bool is_viewable(unsigned long xid);
// The window's position on the screen (its top-left corner inside the frame).
std::pair<int, int> screen_position(unsigned long xid);

// The X id of a GTK toplevel (realizing it if needed).
unsigned long xid_of(GtkWidget* window);

// A small PNG image for the tray.
std::vector<unsigned char> icon_png();

}  // namespace sonorix::shell::testing
