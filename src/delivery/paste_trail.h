#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"
#include "platform/keyboard.h"

// The log of one delivery, kept by wrapping the clipboard and the keyboard the injection works
// with: which keys went out, what the clipboard held (its size, never its content), when the
// paste target fetched the text and when the previous content came back. Lines begin "Paste: ".
namespace sonorix::delivery {

// "Paste: 42 characters into mousepad (Mousepad), paste setting automatic"
std::string paste_start_line(std::string_view text, std::string_view setting,
                             const std::vector<std::string>& program_names);
// "Paste: done after 230 ms"
std::string paste_done_line(std::chrono::milliseconds elapsed);

// A key as the log names it: "Control", "Shift", "Insert", "V".
std::string key_name(platform::Key key);

class LoggedClipboard : public platform::Clipboard {
 public:
  explicit LoggedClipboard(platform::Clipboard& clipboard) : clipboard_(clipboard) {}

  std::expected<std::string, std::string> read_text() override { return clipboard_.read_text(); }
  std::expected<void, std::string> write_text(std::string_view text,
                                              platform::ClipboardRetention retention) override;
  std::expected<platform::ClipboardContent, platform::ClipboardReadFailure> read_content(
      std::size_t byte_limit) override;
  std::expected<void, std::string> write_content(
      const platform::ClipboardContent& content) override;
  std::expected<void, std::string> write_primary_text(
      std::string_view text, platform::ClipboardRetention retention) override {
    return clipboard_.write_primary_text(text, retention);
  }
  std::expected<platform::ClipboardContent, platform::ClipboardReadFailure> read_primary_content(
      std::size_t byte_limit) override {
    return clipboard_.read_primary_content(byte_limit);
  }
  std::expected<void, std::string> write_primary_content(
      const platform::ClipboardContent& content) override {
    return clipboard_.write_primary_content(content);
  }
  std::optional<std::chrono::steady_clock::time_point> wait_for_fetch(
      std::chrono::milliseconds timeout) override;
  std::chrono::milliseconds time_to_reach_focused_program() const override {
    return clipboard_.time_to_reach_focused_program();
  }

 private:
  void previous_is_back();

  platform::Clipboard& clipboard_;
  std::optional<std::chrono::steady_clock::time_point> text_written_;
};

class LoggedKeyboard : public platform::KeyboardSynthesizer {
 public:
  explicit LoggedKeyboard(std::unique_ptr<platform::KeyboardSynthesizer> keyboard)
      : keyboard_(std::move(keyboard)) {}

  std::expected<void, std::string> press(platform::Key key) override;
  std::expected<void, std::string> release(platform::Key key) override;
  std::expected<void, std::string> click(platform::Key key) override;
  std::expected<void, std::string> type_text(std::string_view text) override;
  std::size_t characters_without_keys(std::string_view text) override {
    return keyboard_->characters_without_keys(text);
  }
  void discard() override {
    held_.clear();
    keyboard_->discard();
  }

 private:
  std::unique_ptr<platform::KeyboardSynthesizer> keyboard_;
  std::vector<std::string> held_;  // the modifiers pressed and not released, in order
};

}  // namespace sonorix::delivery
