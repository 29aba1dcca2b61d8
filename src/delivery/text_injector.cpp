#include "delivery/text_injector.h"

#include <optional>
#include <variant>

namespace sonorix::delivery {
namespace {

using platform::ClipboardContent;
using platform::ClipboardReadFailure;
using platform::ClipboardRetention;
using platform::Key;
using platform::KeyboardSynthesizer;

constexpr std::string_view kKeyboardLabel = "Keyboard synthesizer: ";

// What comes back after the paste: every format, or only the text when the whole was too large.
using SavedClipboard = std::variant<ClipboardContent, std::string>;

std::unexpected<std::string> keyboard_failure(const std::string& reason) {
  return std::unexpected(std::string(kKeyboardLabel) + reason);
}

// One write, so that lines of concurrent writers do not interleave.
void log_line(const InjectionPorts& ports, const std::string& line) {
  ports.diagnostics << (line + "\n") << std::flush;
}

std::expected<void, std::string> send_paste_keys(KeyboardSynthesizer& keyboard,
                                                 PasteMethod method) {
  if (method == PasteMethod::ShiftInsert) {
    if (auto pressed = keyboard.press(Key::shift()); !pressed) return pressed;
    if (auto clicked = keyboard.click(Key::insert()); !clicked) return clicked;
    return keyboard.release(Key::shift());
  }
  const bool with_shift = method == PasteMethod::ControlShiftV;
  if (auto pressed = keyboard.press(Key::control()); !pressed) return pressed;
  if (with_shift)
    if (auto pressed = keyboard.press(Key::shift()); !pressed) return pressed;
  if (auto clicked = keyboard.click(Key::producing(U'v')); !clicked) return clicked;
  if (with_shift)
    if (auto released = keyboard.release(Key::shift()); !released) return released;
  return keyboard.release(Key::control());
}

// The clipboard as it is before the paste. An empty clipboard has nothing to come back.
std::optional<SavedClipboard> save_clipboard(const InjectionPorts& ports) {
  auto content = ports.clipboard.read_content(kLargestSavedClipboard);
  if (content) return std::move(*content);
  const ClipboardReadFailure& failure = content.error();
  if (failure.kind == ClipboardReadFailure::Kind::Empty) return std::nullopt;
  // Content too large to keep whole keeps at least its text; an owner that did not answer would
  // not hand over its text either.
  auto text = failure.kind == ClipboardReadFailure::Kind::TooLarge ? ports.clipboard.read_text()
                                                                   : std::unexpected(std::string());
  log_line(ports, "Clipboard: " + failure.reason +
                      (text ? "; only its text comes back after the paste."
                            : "; it does not come back after the paste."));
  if (!text) return std::nullopt;
  return std::move(*text);
}

// Puts the saved content back; a failure only reaches the log.
void restore(const SavedClipboard& saved, const InjectionPorts& ports) {
  const auto* content = std::get_if<ClipboardContent>(&saved);
  auto restored = content ? ports.clipboard.write_content(*content)
                          : ports.clipboard.write_text(std::get<std::string>(saved),
                                                       ClipboardRetention::Regular);
  if (!restored)
    log_line(ports, "Clipboard: the previous content could not be put back: " + restored.error());
}

// Puts the primary selection back: its content, or nobody as its owner when it had none.
void restore_primary(const ClipboardContent& saved, const InjectionPorts& ports) {
  if (auto restored = ports.clipboard.write_primary_content(saved); !restored)
    log_line(ports,
             "Primary selection: the previous content could not be put back: " + restored.error());
}

// What a paste puts back afterwards: the clipboard's content (none when it was empty, which
// then keeps the text), and for a paste through the primary selection that one's content
// (empty formats when nobody owned it, which is how it is left).
struct SavedSelections {
  std::optional<SavedClipboard> clipboard;
  std::optional<ClipboardContent> primary;

  bool any() const { return clipboard || primary; }
};

void restore_all(const SavedSelections& saved, const InjectionPorts& ports) {
  if (saved.clipboard) restore(*saved.clipboard, ports);
  if (saved.primary) restore_primary(*saved.primary, ports);
}

// Restores the previous content only after the paste target has fetched the new text: restoring
// earlier would paste the old content into the user's document.
void restore_after_fetch(const SavedSelections& saved, const InjectionPorts& ports) {
  ports.sleep(kEarliestRestore);
  if (!saved.any()) return;
  ports.clipboard.wait_for_fetch(kLatestRestore - kEarliestRestore);
  restore_all(saved, ports);
}

// The primary selection as it is before the paste; nothing when it cannot be read.
std::optional<ClipboardContent> save_primary(const InjectionPorts& ports) {
  auto content = ports.clipboard.read_primary_content(kLargestSavedClipboard);
  if (content) return std::move(*content);
  if (content.error().kind == ClipboardReadFailure::Kind::Empty) return ClipboardContent{};
  log_line(ports, "Primary selection: " + content.error().reason +
                      "; it does not come back after the paste.");
  return std::nullopt;
}

// Puts the text where the paste keys read it: the clipboard, and for Shift+Insert the primary
// selection too (xterm reads that one, Emacs and GTK programs the clipboard), so that no key
// pastes what was there before. Returns what to put back afterwards.
std::expected<SavedSelections, std::string> stage_text(std::string_view text, PasteMethod method,
                                                       const InjectionPorts& ports) {
  SavedSelections saved;
  saved.clipboard = save_clipboard(ports);
  if (method == PasteMethod::ShiftInsert) saved.primary = save_primary(ports);
  if (auto written = ports.clipboard.write_text(text, ClipboardRetention::Transient); !written)
    return std::unexpected("Failed to set clipboard: " + written.error());
  if (method != PasteMethod::ShiftInsert) return saved;
  if (auto written = ports.clipboard.write_primary_text(text, ClipboardRetention::Transient);
      !written) {
    if (saved.clipboard) restore(*saved.clipboard, ports);
    return std::unexpected("Failed to set the primary selection: " + written.error());
  }
  return saved;
}

// How a paste ended. `keyboard` holds the synthesizer it made, so a failure can release its keys;
// `no_keyboard` the reason none could be made, which typing would fail at too.
struct PasteAttempt {
  std::expected<void, std::string> result;
  std::unique_ptr<KeyboardSynthesizer> keyboard;
  std::optional<std::string> no_keyboard;
};

PasteAttempt paste(std::string_view text, PasteMethod method, const InjectionPorts& ports) {
  PasteAttempt attempt;
  auto saved = stage_text(text, method, ports);
  if (!saved) {
    attempt.result = std::unexpected(saved.error());
    return attempt;
  }
  // The change must reach the focused program before the paste keys do.
  if (const auto settle = ports.clipboard.time_to_reach_focused_program(); settle.count() > 0)
    ports.sleep(settle);

  auto made = ports.make_keyboard();
  std::expected<void, std::string> sent;
  if (made) {
    attempt.keyboard = std::move(*made);
    sent = send_paste_keys(*attempt.keyboard, method);
  } else {
    attempt.no_keyboard = made.error();
    sent = std::unexpected(std::move(made.error()));
  }
  if (!sent) {
    // Nothing was pasted: the user's content goes back at once.
    restore_all(*saved, ports);
    attempt.result = keyboard_failure(sent.error());
    return attempt;
  }

  restore_after_fetch(*saved, ports);
  attempt.keyboard->discard();
  return attempt;
}

// Types the text with `keyboard`. A keyboard that can send only the keys of the desktop's
// layout, which lacks some of the text's characters, would drop them: when `may_paste`, the
// text is pasted instead (the clipboard comes back as after any paste); otherwise it fails.
std::expected<void, std::string> type(std::string_view text, const Delivery& target,
                                      const InjectionPorts& ports,
                                      std::unique_ptr<KeyboardSynthesizer> keyboard,
                                      bool may_paste) {
  if (const std::size_t lacking = keyboard->characters_without_keys(text);
      lacking > 0 && may_paste) {
    keyboard.reset();
    log_line(ports, "Typing: the desktop's keyboard layout has no key for " +
                        std::to_string(lacking) +
                        " of the text's characters; pasting the text instead.");
    // The program's own paste keys, whichever method the user chose for it.
    PasteAttempt pasted = paste(text, paste_method_for_program(target.program), ports);
    if (pasted.result) return {};
    if (pasted.keyboard) pasted.keyboard->discard();
    return std::unexpected("Failed to type text: " + pasted.result.error());
  }
  auto typed = keyboard->type_text(text);
  keyboard->discard();
  if (!typed) return std::unexpected("Failed to type text: " + typed.error());
  return {};
}

std::expected<void, std::string> type(std::string_view text, const Delivery& target,
                                      const InjectionPorts& ports, bool may_paste) {
  auto made = ports.make_keyboard();
  if (!made) return std::unexpected("Failed to type text: " + made.error());
  return type(text, target, ports, std::move(*made), may_paste);
}

std::expected<void, std::string> deliver(std::string_view text, const Delivery& target,
                                         const InjectionPorts& ports) {
  if (target.method == PasteMethod::Type) return type(text, target, ports, /*may_paste=*/true);

  PasteAttempt pasted = paste(text, target.method, ports);
  if (pasted.result) return {};
  // Without a keyboard there is nothing to type with either (and the desktop would ask the user
  // a second time for the consent just declined).
  if (pasted.no_keyboard) {
    log_line(ports, "Clipboard injection failed: " + pasted.result.error() + ".");
    return std::unexpected("Failed to type text: " + *pasted.no_keyboard);
  }

  if (pasted.keyboard) pasted.keyboard->discard();
  pasted.keyboard.reset();
  log_line(ports,
           "Clipboard injection failed: " + pasted.result.error() + ". Falling back to typing.");
  return type(text, target, ports, /*may_paste=*/false);
}

}  // namespace

std::expected<Delivery, std::string> inject_text(std::string_view text,
                                                 const PastePreferences& preferences,
                                                 const InjectionPorts& ports) {
  Delivery target;
  if (ports.focused_program) target.program = ports.focused_program();
  target.method = choose_paste_method(target.program, preferences);
  if (auto delivered = deliver(text, target, ports); !delivered)
    return std::unexpected(std::move(delivered.error()));
  return target;
}

}  // namespace sonorix::delivery
