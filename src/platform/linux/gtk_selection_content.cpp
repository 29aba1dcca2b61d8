/*
 * Reads a GTK selection format by format, and offers a stored set of formats to other programs. A
 * reading is a chain of asynchronous GTK requests: start asks for the targets, then ask_next and
 * on_contents alternate, one target at a time, until finish records the outcome. One
 * heap-allocated handle travels along the chain and keeps the reading alive, even after wait has
 * given up on another thread. In the other direction, serve_content gives GTK its own copy of the
 * content to answer requests from.
 */
#include "platform/linux/gtk_selection_content.h"

#include <algorithm>
#include <string_view>

#include "platform/linux/selection_machinery.h"

namespace sonorix::platform::gtk {
namespace {

using Handle = std::shared_ptr<ContentReading>;

// Answers one request: info is the index serve_content gave the target, so info 2 hands out
// formats[2]. An index past the end leaves the selection unset, which the requester sees as a
// refusal. A format without a type goes out under its own name.
void serve_format(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
  const auto& content = *static_cast<const ClipboardContent*>(data);
  if (info >= content.formats.size()) return;
  const ClipboardFormat& format = content.formats[info];
  const std::string& type = format.type.empty() ? format.name : format.type;
  gtk_selection_data_set(selection, gdk_atom_intern(type.c_str(), FALSE), format.item_bits,
                         reinterpret_cast<const guchar*>(format.bytes.data()),
                         static_cast<gint>(format.bytes.size()));
}

void release_content(GtkClipboard*, gpointer data) { delete static_cast<ClipboardContent*>(data); }

std::string atom_name(GdkAtom atom) {
  gchar* name = gdk_atom_name(atom);
  std::string copy = name != nullptr ? name : "";
  g_free(name);
  return copy;
}

}  // namespace

void ContentReading::start(const std::shared_ptr<ContentReading>& reading) {
  gtk_clipboard_request_targets(reading->clipboard_, on_targets, new Handle(reading));
}

void ContentReading::on_targets(GtkClipboard*, GdkAtom* targets, gint count, gpointer data) {
  std::unique_ptr<Handle> self(static_cast<Handle*>(data));
  ContentReading& reading = **self;
  for (gint i = 0; i < count; ++i) {
    std::string name = atom_name(targets[i]);
    if (!name.empty() && !is_selection_machinery_target(name))
      reading.pending_targets_.push_back(std::move(name));
  }
  if (reading.pending_targets_.empty()) {
    reading.finish(
        ClipboardReadFailure{ClipboardReadFailure::Kind::Empty, "the clipboard offers no content"});
    return;
  }
  // Asked for in the order offered, which is the owner's order of preference.
  std::reverse(reading.pending_targets_.begin(), reading.pending_targets_.end());
  reading.ask_next(std::move(self));
}

void ContentReading::ask_next(std::unique_ptr<Handle> self) {
  {
    std::lock_guard lock(mutex_);
    // Returning here destroys self and so ends the chain: after a timeout no further target is
    // requested.
    if (abandoned_ || done_) return;
  }
  if (pending_targets_.empty()) return finish(std::nullopt);
  // The list was reversed, so its back is the next target in the offered order: A, B, C is stored
  // as C, B, A and A is asked for first.
  const std::string target = std::move(pending_targets_.back());
  pending_targets_.pop_back();
  gtk_clipboard_request_contents(clipboard_, gdk_atom_intern(target.c_str(), FALSE), on_contents,
                                 self.release());
}

void ContentReading::on_contents(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
  std::unique_ptr<Handle> self(static_cast<Handle*>(data));
  ContentReading& reading = **self;
  const gint length = gtk_selection_data_get_length(selection);
  // A target the owner could not convert to is left out.
  if (length >= 0) {
    const guchar* bytes = gtk_selection_data_get_data(selection);
    ClipboardFormat format{
        .name = atom_name(gtk_selection_data_get_target(selection)),
        .bytes =
            std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)),
        .type = atom_name(gtk_selection_data_get_data_type(selection)),
        .item_bits = gtk_selection_data_get_format(selection),
    };
    reading.held_bytes_ += format.bytes.size();
    std::lock_guard lock(reading.mutex_);
    reading.content_.formats.push_back(std::move(format));
  }
  // A total equal to the limit still passes. The message shifts by 20 bits to get whole MiB: a
  // limit of 67108864 bytes reads as 64.
  if (reading.held_bytes_ > reading.byte_limit_) {
    reading.finish(ClipboardReadFailure{
        ClipboardReadFailure::Kind::TooLarge,
        "the clipboard holds more than " + std::to_string(reading.byte_limit_ >> 20) + " MiB"});
    return;
  }
  reading.ask_next(std::move(self));
}

void ContentReading::finish(std::optional<ClipboardReadFailure> failure) {
  {
    std::lock_guard lock(mutex_);
    if (done_) return;
    done_ = true;
    failure_ = std::move(failure);
    // The chain can run to its end with each target refused; that counts as Empty, so a successful
    // wait returns at least one format.
    if (!failure_ && content_.formats.empty())
      failure_ = ClipboardReadFailure{ClipboardReadFailure::Kind::Empty,
                                      "the clipboard's owner gave none of its formats"};
  }
  ended_.notify_all();
}

std::expected<ClipboardContent, ClipboardReadFailure> ContentReading::wait(
    std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping, so a reading that ended before this call is not
  // missed. abandoned_ is set under the same lock ask_next reads it with.
  if (!ended_.wait_for(lock, timeout, [&] { return done_; })) {
    abandoned_ = true;
    return std::unexpected(ClipboardReadFailure{ClipboardReadFailure::Kind::Failed,
                                                "the clipboard's owner did not hand over its "
                                                "content in time"});
  }
  if (failure_) return std::unexpected(*failure_);
  return std::move(content_);
}

bool serve_content(GtkClipboard* clipboard, const ClipboardContent& content) {
  std::vector<GtkTargetEntry> entries;
  entries.reserve(content.formats.size());
  for (std::size_t i = 0; i < content.formats.size(); ++i)
    entries.push_back(
        {const_cast<gchar*>(content.formats[i].name.c_str()), 0, static_cast<guint>(i)});
  auto* served = new ClipboardContent(content);
  const bool taken =
      gtk_clipboard_set_with_data(clipboard, entries.data(), static_cast<guint>(entries.size()),
                                  serve_format, release_content, served);
  // GTK calls release_content only for content it accepted, so after a refusal the copy is freed
  // here.
  if (!taken) delete served;
  return taken;
}

}  // namespace sonorix::platform::gtk
