#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sonorix::platform {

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

  // Waits until another program has fetched the text of the latest successful write_text of this
  // object, for at most `timeout`. Returns when the first fetch happened (possibly before the
  // call), or nothing when no program fetched it in time.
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
