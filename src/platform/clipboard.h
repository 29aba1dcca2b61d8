#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonorix::platform {

// One form of the clipboard's content, as the program that put it there offers it.
struct ClipboardFormat {
  std::string name;  // a MIME type or an X11 target: "image/png", "UTF8_STRING", …
  std::string bytes;
  // How an X11 owner labelled its answer: the type (usually the target itself) and the item size
  // in bits. Wayland has neither: the type is the name and items are bytes.
  std::string type;
  int item_bits = 8;

  friend bool operator==(const ClipboardFormat&, const ClipboardFormat&) = default;
};

// Everything the clipboard offered at one moment, so that it can be put back whole.
struct ClipboardContent {
  std::vector<ClipboardFormat> formats;

  std::size_t byte_count() const {
    std::size_t count = 0;
    for (const auto& format : formats) count += format.bytes.size();
    return count;
  }

  friend bool operator==(const ClipboardContent&, const ClipboardContent&) = default;
};

// Why the clipboard's content could not be saved whole.
struct ClipboardReadFailure {
  enum class Kind {
    Empty,     // nothing owns the clipboard, or its owner offers no format
    TooLarge,  // the formats hold more bytes in all than the caller allows
    Failed,    // the owner did not answer in time, or the connection failed
  };
  Kind kind;
  std::string reason;
};

// How long a text written to the clipboard is meant to stay there.
enum class ClipboardRetention {
  // The user's own content: clipboard managers may keep it in their history.
  Regular,
  // Content that is on the clipboard only for a moment (a paste on the user's behalf): marked so
  // that clipboard managers leave it out of their history.
  Transient,
};

// The system clipboard. Calls may come from any thread except the main thread, which must keep
// running its event loop so that the clipboard owner can serve other programs.
class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // The clipboard's current content as text; an error text when it holds no text or cannot be
  // read.
  virtual std::expected<std::string, std::string> read_text() = 0;

  // Replaces the whole content of the clipboard (all formats) with the text.
  virtual std::expected<void, std::string> write_text(std::string_view text,
                                                      ClipboardRetention retention) = 0;

  // Every format the clipboard offers with its bytes, leaving out the selection machinery's own
  // targets; fails when they hold more than `byte_limit` bytes in all.
  virtual std::expected<ClipboardContent, ClipboardReadFailure> read_content(
      std::size_t byte_limit) = 0;

  // Owns the clipboard again and serves exactly these formats and bytes, as the user's own
  // content (no history hint).
  virtual std::expected<void, std::string> write_content(const ClipboardContent& content) = 0;

  // Makes the text the primary selection (what a middle click or Shift+Insert pastes in X11
  // terminals); fails where the desktop has none or it cannot be set.
  virtual std::expected<void, std::string> write_primary_text(std::string_view text,
                                                              ClipboardRetention retention) = 0;

  // The primary selection's every format, as read_content gives the clipboard's.
  virtual std::expected<ClipboardContent, ClipboardReadFailure> read_primary_content(
      std::size_t byte_limit) = 0;

  // Owns the primary selection again with exactly these formats, as the user's own content; with
  // no formats at all, gives it up, so that nobody owns it.
  virtual std::expected<void, std::string> write_primary_content(
      const ClipboardContent& content) = 0;

  // Waits until another program has fetched a text of this object's latest paste — the latest
  // successful write_text, or a write_primary_text after it — for at most `timeout`. Returns when
  // the first fetch happened (possibly before the call), or nothing when no program fetched it
  // in time.
  virtual std::optional<std::chrono::steady_clock::time_point> wait_for_fetch(
      std::chrono::milliseconds timeout) = 0;

  // How long a text just written takes to reach the program that has the keyboard focus, so
  // that a paste shortcut sent after it pastes the new text. X11 programs learn of a new owner on
  // their own time.
  virtual std::chrono::milliseconds time_to_reach_focused_program() const {
    using namespace std::chrono_literals;
    return 50ms;
  }
};

// The desktop's clipboard. The application's main event loop must be running.
std::unique_ptr<Clipboard> make_clipboard();

}  // namespace sonorix::platform
