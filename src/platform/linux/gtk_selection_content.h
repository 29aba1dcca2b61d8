#pragma once

#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/clipboard.h"

namespace sonorix::platform::gtk {

// One reading of every format of a selection, shared between the thread that waits for it and the
// main thread that collects it, target after target.
class ContentReading {
 public:
  ContentReading(GtkClipboard* clipboard, std::size_t byte_limit)
      : clipboard_(clipboard), byte_limit_(byte_limit) {}

  // Asks for the targets; the answers arrive on the main thread. Call there.
  static void start(const std::shared_ptr<ContentReading>& reading);

  // Waits until the reading ended, for at most `timeout`; a reading not finished by then is
  // abandoned.
  std::expected<ClipboardContent, ClipboardReadFailure> wait(std::chrono::milliseconds timeout);

 private:
  static void on_targets(GtkClipboard*, GdkAtom* targets, gint count, gpointer data);
  static void on_contents(GtkClipboard*, GtkSelectionData* selection, gpointer data);
  void ask_next(std::unique_ptr<std::shared_ptr<ContentReading>> self);
  void finish(std::optional<ClipboardReadFailure> failure);

  GtkClipboard* clipboard_;
  const std::size_t byte_limit_;
  std::vector<std::string> pending_targets_;  // main thread only
  std::size_t held_bytes_ = 0;                // main thread only
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool abandoned_ = false;
  ClipboardContent content_;
  std::optional<ClipboardReadFailure> failure_;
};

// Owns `selection` and serves every format of `content` until another owner takes over.
bool serve_content(GtkClipboard* clipboard, const ClipboardContent& content);

}  // namespace sonorix::platform::gtk
