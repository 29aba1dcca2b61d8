#include "delivery/text_injector.h"

#include <optional>

namespace sonorix::delivery {
namespace {

using platform::ClipboardRetention;
using platform::Key;
using platform::KeyboardSynthesizer;

constexpr std::string_view kKeyboardLabel = "Keyboard synthesizer: ";

std::unexpected<std::string> keyboard_failure(const std::string& reason) {
  return std::unexpected(std::string(kKeyboardLabel) + reason);
}

std::expected<void, std::string> send_paste_shortcut(KeyboardSynthesizer& keyboard) {
  if (auto pressed = keyboard.press(Key::control()); !pressed) return pressed;
  if (auto clicked = keyboard.click(Key::producing(U'v')); !clicked) return clicked;
  return keyboard.release(Key::control());
}

// Restores the previous text only after the paste target has fetched the new one: restoring
// earlier would paste the old text into the user's document.
void restore_after_fetch(const std::optional<std::string>& previous, const InjectionPorts& ports) {
  ports.sleep(kEarliestRestore);
  if (!previous) return;
  ports.clipboard.wait_for_fetch(kLatestRestore - kEarliestRestore);
  (void)ports.clipboard.write_text(*previous, ClipboardRetention::Regular);
}

// The paste path. `keyboard` keeps the synthesizer it made, so a failure can release its keys.
std::expected<void, std::string> paste(std::string_view text, const InjectionPorts& ports,
                                       std::unique_ptr<KeyboardSynthesizer>& keyboard) {
  std::optional<std::string> previous;
  if (auto read = ports.clipboard.read_text()) previous = std::move(*read);

  if (auto written = ports.clipboard.write_text(text, ClipboardRetention::Transient); !written)
    return std::unexpected("Failed to set clipboard: " + written.error());
  // The clipboard change must reach the focused program before the paste shortcut does.
  if (const auto settle = ports.clipboard.time_to_reach_focused_program(); settle.count() > 0)
    ports.sleep(settle);

  auto made = ports.make_keyboard();
  if (!made) return keyboard_failure(made.error());
  keyboard = std::move(*made);
  if (auto sent = send_paste_shortcut(*keyboard); !sent) return keyboard_failure(sent.error());

  restore_after_fetch(previous, ports);
  keyboard->discard();
  return {};
}

std::expected<void, std::string> type(std::string_view text, const InjectionPorts& ports) {
  auto made = ports.make_keyboard();
  if (!made) return std::unexpected("Failed to type text: " + made.error());
  auto typed = (*made)->type_text(text);
  (*made)->discard();
  if (!typed) return std::unexpected("Failed to type text: " + typed.error());
  return {};
}

}  // namespace

std::expected<void, std::string> inject_text(std::string_view text, const InjectionPorts& ports) {
  std::unique_ptr<KeyboardSynthesizer> paste_keyboard;
  auto pasted = paste(text, ports, paste_keyboard);
  if (pasted) return {};

  if (paste_keyboard) paste_keyboard->discard();
  paste_keyboard.reset();
  // One write, so that lines of concurrent writers do not interleave.
  ports.diagnostics << ("Clipboard injection failed: " + pasted.error() +
                        ". Falling back to typing.\n")
                    << std::flush;
  return type(text, ports);
}

}  // namespace sonorix::delivery
