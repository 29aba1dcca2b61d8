/*
 * Reads and writes the clipboard and the primary selection through GTK. Work for GTK is handed to
 * the main context, and the calling thread waits a limited time for it. A written text stays in
 * this process: GTK calls back for it whenever a program asks, until the selection gets a new
 * owner or is cleared. Each such text carries a signal that is raised when it is fetched, and
 * last_write_ keeps the latest one for wait_for_fetch.
 */
#include "platform/linux/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/linux/clipboard_history_hint.h"
#include "platform/linux/gtk_main_context_call.h"
#include "platform/linux/gtk_selection_content.h"

namespace sonorix::platform::gtk {
namespace {

// GTK passes these numbers back to the serving callback, which tells by them whether the text or
// the hint is wanted.
constexpr guint kTextInfo = 1;
constexpr guint kHintInfo = 2;

// What the clipboard owner serves until another owner takes over.
struct OwnedText {
  std::string text;
  // Shared with last_write_, so the signal outlives whichever side lets go of it first.
  std::shared_ptr<FetchSignal> fetched;
};

void serve(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
  auto* owned = static_cast<OwnedText*>(data);
  // A request for the hint returns before the signal: reading it does not mean that anyone took
  // the text.
  if (info == kHintInfo) {
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(kPasswordManagerHintContent.data()),
                           static_cast<gint>(kPasswordManagerHintContent.size()));
    return;
  }
  gtk_selection_data_set_text(selection, owned->text.data(), static_cast<gint>(owned->text.size()));
  owned->fetched->notify();
}

// GTK calls this when the content is replaced or cleared, which ends the life of the text
// allocated in take_ownership.
void release(GtkClipboard*, gpointer data) { delete static_cast<OwnedText*>(data); }

bool take_ownership(GdkAtom selection, std::string_view text, ClipboardRetention retention,
                    const std::shared_ptr<FetchSignal>& fetched) {
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, kTextInfo);
  // Only a transient text carries the hint; others may enter a clipboard manager's history.
  if (retention == ClipboardRetention::Transient)
    gtk_target_list_add(list, gdk_atom_intern_static_string(kPasswordManagerHint), 0, kHintInfo);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  auto* owned = new OwnedText{std::string(text), fetched};
  GtkClipboard* clipboard = gtk_clipboard_get(selection);
  const bool taken = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count),
                                                 serve, release, owned);
  // GTK ignores both callbacks when it could not take the selection, so the text must be freed
  // here.
  if (!taken) delete owned;
  gtk_target_table_free(targets, count);
  gtk_target_list_unref(list);
  return taken;
}

// Shared by the waiting reader and GTK's callback. Once done is set, a missing text means the
// clipboard had none to give.
struct PendingRead {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  std::optional<std::string> text;
};

void receive_text(GtkClipboard*, const gchar* text, gpointer data) {
  // The callback owns this heap-allocated pointer. It keeps the state alive even if the reader has
  // timed out and left, and is deleted after the last use of the state.
  auto* handle = static_cast<std::shared_ptr<PendingRead>*>(data);
  auto& read = **handle;
  {
    std::lock_guard lock(read.mutex);
    if (text != nullptr) read.text = text;
    read.done = true;
  }
  read.answered.notify_all();
  delete handle;
}

}  // namespace

std::expected<std::string, std::string> SelectionClipboard::read_text() {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  // The main thread cannot block until its own loop delivers the answer, so it uses GTK's call
  // that keeps the loop running while it waits.
  if (g_main_context_is_owner(g_main_context_default())) {
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    if (text == nullptr) return std::unexpected("the clipboard holds no text");
    std::string copy(text);
    g_free(text);
    return copy;
  }
  auto read = std::make_shared<PendingRead>();
  const bool asked = call_on_main_context(
      [&] {
        gtk_clipboard_request_text(clipboard, receive_text, new std::shared_ptr<PendingRead>(read));
      },
      kMainThreadWait);
  if (!asked) return std::unexpected("the main thread did not answer");
  std::unique_lock lock(read->mutex);
  // The predicate also covers an answer that arrived before the wait began, whose notification
  // would otherwise be missed.
  if (!read->answered.wait_for(lock, kReadWait, [&] { return read->done; }))
    return std::unexpected("the clipboard owner did not answer");
  if (!read->text) return std::unexpected("the clipboard holds no text");
  return *read->text;
}

std::expected<void, std::string> SelectionClipboard::write_text(std::string_view text,
                                                                ClipboardRetention retention) {
  return write(GDK_SELECTION_CLIPBOARD, text, retention);
}

std::expected<void, std::string> SelectionClipboard::write_primary_text(
    std::string_view text, ClipboardRetention retention) {
  return write(GDK_SELECTION_PRIMARY, text, retention);
}

std::expected<void, std::string> SelectionClipboard::write(GdkAtom selection, std::string_view text,
                                                           ClipboardRetention retention) {
  // The primary selection of a paste shares the clipboard's signal: a target fetches either.
  const bool joins_paste = selection == GDK_SELECTION_PRIMARY && last_write_;
  // A clipboard write starts a new signal; a primary write after it reuses that one, so fetching
  // either text wakes the same waiter. A primary write with nothing before it gets its own.
  auto fetched = joins_paste ? last_write_ : std::make_shared<FetchSignal>();
  bool taken = false;
  if (!call_on_main_context([&] { taken = take_ownership(selection, text, retention, fetched); },
                            kMainThreadWait))
    return std::unexpected("the main thread did not answer");
  if (!taken) return std::unexpected("the clipboard could not be taken over");
  // Set only after success, so a failed write leaves the previous signal in place.
  last_write_ = std::move(fetched);
  return {};
}

std::expected<ClipboardContent, ClipboardReadFailure> SelectionClipboard::read_all(
    GdkAtom selection, std::size_t byte_limit) {
  // Started on the main thread but awaited on this one, hence the shared ownership.
  auto reading = std::make_shared<ContentReading>(gtk_clipboard_get(selection), byte_limit);
  if (!call_on_main_context([&] { ContentReading::start(reading); }, kMainThreadWait))
    return std::unexpected(
        ClipboardReadFailure{ClipboardReadFailure::Kind::Failed, "the main thread did not answer"});
  return reading->wait(kContentReadWait);
}

std::expected<void, std::string> SelectionClipboard::serve(GdkAtom selection,
                                                           const ClipboardContent& content) {
  bool taken = false;
  if (!call_on_main_context(
          [&] {
            GtkClipboard* owned = gtk_clipboard_get(selection);
            // Content without formats stands for an empty selection, so there is nothing to serve
            // and clearing counts as success.
            if (content.formats.empty()) {
              // Gives up the selection only where this process still owns it.
              gtk_clipboard_clear(owned);
              taken = true;
            } else {
              taken = serve_content(owned, content);
            }
          },
          kMainThreadWait))
    return std::unexpected("the main thread did not answer");
  if (!taken) return std::unexpected("the clipboard could not be taken over");
  return {};
}

std::expected<ClipboardContent, ClipboardReadFailure> SelectionClipboard::read_content(
    std::size_t byte_limit) {
  return read_all(GDK_SELECTION_CLIPBOARD, byte_limit);
}

std::expected<void, std::string> SelectionClipboard::write_content(
    const ClipboardContent& content) {
  return serve(GDK_SELECTION_CLIPBOARD, content);
}

std::expected<ClipboardContent, ClipboardReadFailure> SelectionClipboard::read_primary_content(
    std::size_t byte_limit) {
  return read_all(GDK_SELECTION_PRIMARY, byte_limit);
}

std::expected<void, std::string> SelectionClipboard::write_primary_content(
    const ClipboardContent& content) {
  return serve(GDK_SELECTION_PRIMARY, content);
}

std::optional<std::chrono::steady_clock::time_point> SelectionClipboard::wait_for_fetch(
    std::chrono::milliseconds timeout) {
  // Before the first successful text write there is no signal to wait for. Writing content does
  // not set one, so the wait still concerns the latest text.
  if (!last_write_) return std::nullopt;
  return last_write_->wait(timeout);
}

}  // namespace sonorix::platform::gtk
