/*
 * Builds and writes the log lines that trace a delivery. The wrappers pass calls on to the real
 * clipboard or keyboard and return its result unchanged, so logging does not alter the outcome.
 * LoggedClipboard remembers when the text to paste was written, and later lines measure from that
 * moment; LoggedKeyboard remembers the keys held down, so a click can be logged as a whole chord.
 * Of the delivered text only the length is logged.
 */
#include "delivery/paste_trail.h"

#include <algorithm>
#include <cstdio>

#include "logging/log.h"

namespace sonorix::delivery {
namespace {

using Clock = std::chrono::steady_clock;

// The default end is evaluated anew at each call. Fractions are cut off: 1999 microseconds read "1
// ms".
std::string milliseconds_since(Clock::time_point start, Clock::time_point end = Clock::now()) {
  return std::to_string(
             std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count()) +
         " ms";
}

std::string program_label(const std::vector<std::string>& names) {
  if (names.empty()) return "a program the desktop does not name";
  std::string label = names.front();
  std::string others;
  for (std::size_t i = 1; i < names.size(); ++i) {
    // Drops only exact repeats of the first name: {"xterm", "xterm"} gives "xterm", while
    // {"mousepad", "Mousepad"} gives "mousepad (Mousepad)".
    if (names[i] == names.front()) continue;
    others += (others.empty() ? "" : ", ") + names[i];
  }
  return others.empty() ? label : label + " (" + others + ")";
}

}  // namespace

// The setting is logged as it came, so an unknown one stays visible here even though the delivery
// treats it as automatic.
std::string paste_start_line(std::string_view text, std::string_view setting,
                             const std::vector<std::string>& program_names) {
  const std::size_t count = logging::character_count(text);
  return "Paste: " + std::to_string(count) + (count == 1 ? " character" : " characters") +
         " into " + program_label(program_names) + ", paste setting " +
         (setting.empty() ? std::string("automatic") : std::string(setting));
}

std::string paste_done_line(std::chrono::milliseconds elapsed) {
  return "Paste: done after " + std::to_string(elapsed.count()) + " ms";
}

// LoggedKeyboard also matches held keys by this name, so a key must get the same name at press and
// release.
std::string key_name(platform::Key key) {
  switch (key.kind) {
    case platform::Key::Kind::Control:
      return "Control";
    case platform::Key::Kind::Shift:
      return "Shift";
    case platform::Key::Kind::Insert:
      return "Insert";
    case platform::Key::Kind::Character:
      break;
  }
  if (key.character >= U'a' && key.character <= U'z')
    return std::string(1, static_cast<char>(key.character - U'a' + U'A'));
  // Space and everything from 0x7F up fall through to the code form: a space reads "U+0020", é
  // reads "U+00E9".
  if (key.character > U' ' && key.character < 0x7F)
    return std::string(1, static_cast<char>(key.character));
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(key.character));
  return code;
}

std::expected<void, std::string> LoggedClipboard::write_text(
    std::string_view text, platform::ClipboardRetention retention) {
  auto written = clipboard_.write_text(text, retention);
  // A failed write leaves text_written_ alone, so no time is measured from it.
  if (!written) return written;
  // A transient text is the one to paste; a regular one is the previous text coming back.
  if (retention == platform::ClipboardRetention::Transient)
    text_written_ = Clock::now();
  else
    previous_is_back();
  return written;
}

// Failures other than Empty get no line here; save_clipboard reports their reason to the
// diagnostics.
std::expected<platform::ClipboardContent, platform::ClipboardReadFailure>
LoggedClipboard::read_content(std::size_t byte_limit) {
  auto content = clipboard_.read_content(byte_limit);
  if (content)
    logging::info("Paste: the clipboard holds " + std::to_string(content->formats.size()) +
                  " formats, " + std::to_string(content->byte_count()) +
                  " bytes; they come back after the paste");
  else if (content.error().kind == platform::ClipboardReadFailure::Kind::Empty)
    logging::info("Paste: the clipboard was empty; nothing comes back after the paste");
  return content;
}

std::expected<void, std::string> LoggedClipboard::write_content(
    const platform::ClipboardContent& content) {
  auto written = clipboard_.write_content(content);
  if (written) previous_is_back();
  return written;
}

std::optional<Clock::time_point> LoggedClipboard::wait_for_fetch(
    std::chrono::milliseconds timeout) {
  // Stands in as the starting point when no transient text was recorded.
  const auto waited = Clock::now();
  auto fetched = clipboard_.wait_for_fetch(timeout);
  // Time since the write includes the pause before this wait, so the logged figure can exceed the
  // timeout. A fetch is measured to its own moment, not to the wait's return.
  const auto since = text_written_.value_or(waited);
  if (fetched)
    logging::info("Paste: the target fetched the text " + milliseconds_since(since, *fetched) +
                  " after it went on the clipboard");
  else
    logging::warning("Paste: no program fetched the text within " + milliseconds_since(since) +
                     " of it going on the clipboard");
  return fetched;
}

void LoggedClipboard::previous_is_back() {
  logging::info("Paste: the previous clipboard is back" +
                (text_written_
                     ? ", " + milliseconds_since(*text_written_) + " after the text went on it"
                     : std::string()));
}

std::expected<void, std::string> LoggedKeyboard::press(platform::Key key) {
  auto pressed = keyboard_->press(key);
  // Only a press that succeeded counts as held, so a chord does not name a key that failed to go
  // down.
  if (pressed) held_.push_back(key_name(key));
  return pressed;
}

std::expected<void, std::string> LoggedKeyboard::release(platform::Key key) {
  auto released = keyboard_->release(key);
  // Removes one entry at most; a key that is not in the list is just passed on.
  if (const auto held = std::find(held_.begin(), held_.end(), key_name(key)); held != held_.end())
    held_.erase(held);
  return released;
}

std::expected<void, std::string> LoggedKeyboard::click(platform::Key key) {
  auto clicked = keyboard_->click(key);
  std::string chord;
  // Press order gives the chord: Control, then Shift, then a click on v reads "Control+Shift+V".
  for (const auto& modifier : held_) chord += modifier + "+";
  chord += key_name(key);
  if (clicked)
    logging::info("Paste: sent " + chord + " to the focused program");
  else
    logging::warning("Paste: " + chord + " could not be sent: " + clicked.error());
  return clicked;
}

std::expected<void, std::string> LoggedKeyboard::type_text(std::string_view text) {
  auto typed = keyboard_->type_text(text);
  // A failure is not logged here; its reason travels back in the error that inject_text returns.
  if (typed) {
    const std::size_t count = logging::character_count(text);
    logging::info("Paste: typed " + std::to_string(count) +
                  (count == 1 ? " character" : " characters"));
  }
  return typed;
}

}  // namespace sonorix::delivery
