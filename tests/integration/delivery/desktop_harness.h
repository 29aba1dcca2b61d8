#pragma once

#include <glib.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace sonorix::delivery::testing {

// Runs `work` on a thread of its own while the calling (GTK main) thread serves the default main
// context, so that this process's clipboard owner can answer other programs meanwhile.
template <class Work>
auto while_serving_main_loop(Work&& work) {
  using Result = std::invoke_result_t<Work&>;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto quit = +[](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
  };
  std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
  std::thread worker([&] {
    if constexpr (std::is_void_v<Result>)
      work();
    else
      result.emplace(work());
    g_idle_add(quit, loop);
  });
  g_main_loop_run(loop);
  worker.join();
  g_main_loop_unref(loop);
  if constexpr (!std::is_void_v<Result>) return std::move(*result);
}

struct CommandOutput {
  int status = -1;
  std::string out;
};

// Runs a program (found on PATH) to its end; stderr is dropped.
CommandOutput run_program(const std::vector<std::string>& argv, const std::string& input = "");

// What the clipboard holds as text, or in `target` format, read by xclip.
std::string clipboard_as(const std::string& target = "UTF8_STRING");

// A program that owns the clipboard with given content until it is destroyed or loses it.
// Made on the GTK main thread.
class ClipboardHolder {
 public:
  ClipboardHolder(const std::string& content, const std::string& target = "UTF8_STRING");
  ~ClipboardHolder();
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;

 private:
  GPid pid_ = 0;
};

// A zenity dialog that has the keyboard focus: a one-line entry or an editable text view.
class ZenityDialog {
 public:
  enum class Kind { Entry, TextView };

  ZenityDialog(Kind kind, const std::string& title);
  ~ZenityDialog();
  ZenityDialog(const ZenityDialog&) = delete;
  ZenityDialog& operator=(const ZenityDialog&) = delete;

  // Presses the dialog's OK and returns the text zenity printed for it.
  std::string submit();

 private:
  Kind kind_;
  GPid pid_ = 0;
  int out_fd_ = -1;
};

}  // namespace sonorix::delivery::testing
