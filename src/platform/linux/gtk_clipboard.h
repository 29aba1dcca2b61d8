#pragma once

#include <gdk/gdk.h>

#include <chrono>
#include <memory>
#include <optional>

#include "platform/clipboard.h"
#include "platform/clipboard_fetch_signal.h"

namespace sonorix::platform::gtk {

// The CLIPBOARD selection through GTK, and the PRIMARY selection for pastes that read it. Every
// GTK call happens on the main thread: the calling thread posts it there and waits, for a bounded
// time.
class SelectionClipboard final : public Clipboard {
 public:
  std::expected<std::string, std::string> read_text() override;
  std::expected<void, std::string> write_text(std::string_view text,
                                              ClipboardRetention retention) override;
  std::expected<ClipboardContent, ClipboardReadFailure> read_content(
      std::size_t byte_limit) override;
  std::expected<void, std::string> write_content(const ClipboardContent& content) override;
  std::expected<void, std::string> write_primary_text(std::string_view text,
                                                      ClipboardRetention retention) override;
  std::expected<ClipboardContent, ClipboardReadFailure> read_primary_content(
      std::size_t byte_limit) override;
  std::expected<void, std::string> write_primary_content(const ClipboardContent& content) override;
  std::optional<std::chrono::steady_clock::time_point> wait_for_fetch(
      std::chrono::milliseconds timeout) override;

 private:
  std::expected<void, std::string> write(GdkAtom selection, std::string_view text,
                                         ClipboardRetention retention);
  static std::expected<ClipboardContent, ClipboardReadFailure> read_all(GdkAtom selection,
                                                                        std::size_t byte_limit);
  static std::expected<void, std::string> serve(GdkAtom selection, const ClipboardContent& content);

  std::shared_ptr<FetchSignal> last_write_;
};

// How long the calling thread waits for the main thread, and for the program that owns the
// clipboard to hand over its content (its text, or every format of it).
inline constexpr std::chrono::milliseconds kMainThreadWait{2000};
inline constexpr std::chrono::milliseconds kReadWait{1000};
inline constexpr std::chrono::milliseconds kContentReadWait{3000};

}  // namespace sonorix::platform::gtk
