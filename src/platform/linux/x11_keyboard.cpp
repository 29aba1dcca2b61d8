/*
 * Turns key presses and text into fake X key events. Single keys go through keycode_for and send,
 * which also notes in pressed_ what is held down, so that discard can let go of it. Text takes
 * another path: it is cut into runs, each run's keysyms are put on spare keycodes, and the run is
 * sent between two pauses.
 */
#include "platform/linux/x11_keyboard.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <thread>

#include "platform/linux/named_keys.h"
#include "platform/linux/x11_keyboard_keysyms.h"
#include "platform/linux/x11_spare_keycodes.h"

namespace sonorix::platform::x11 {

std::expected<KeyCode, std::string> X11KeyboardSynthesizer::keycode_for(Key key) const {
  KeyCode code = 0;
  if (key.kind == Key::Kind::Character) {
    code = XKeysymToKeycode(display_.get(), keysym_for_character(key.character));
  } else {
    // The first keysym in the list that has a keycode wins; once code is set, later ones are not
    // looked up.
    for (const std::uint32_t keysym : named_key_keysyms(key))
      if (code == 0) code = XKeysymToKeycode(display_.get(), keysym);
  }
  if (code == 0)
    return std::unexpected("no key produces " + describe_key(key) + " on the keyboard map");
  return code;
}

// Only queues the event, so callers follow up with XSync. A refused event leaves pressed_ as it
// was.
std::expected<void, std::string> X11KeyboardSynthesizer::send(KeyCode code, bool down) {
  if (!XTestFakeKeyEvent(display_.get(), code, down ? True : False, CurrentTime))
    return std::unexpected("the X server refused a key event");
  if (down) {
    pressed_.push_back(code);
  } else if (auto it = std::find(pressed_.rbegin(), pressed_.rend(), code); it != pressed_.rend()) {
    // Erases the newest matching press: with 38, 50, 38 held, releasing 38 leaves 38, 50. The
    // std::next(...).base() step turns the reverse iterator into a forward one on the same
    // element.
    pressed_.erase(std::next(it).base());
  }
  return {};
}

std::expected<void, std::string> X11KeyboardSynthesizer::press(Key key) {
  auto code = keycode_for(key);
  if (!code) return std::unexpected(code.error());
  auto sent = send(*code, true);
  XSync(display_.get(), False);
  return sent;
}

std::expected<void, std::string> X11KeyboardSynthesizer::release(Key key) {
  auto code = keycode_for(key);
  if (!code) return std::unexpected(code.error());
  auto sent = send(*code, false);
  XSync(display_.get(), False);
  return sent;
}

std::expected<void, std::string> X11KeyboardSynthesizer::click(Key key) {
  // When the release fails after a good press, the code stays in pressed_ until discard.
  if (auto pressed = press(key); !pressed) return pressed;
  return release(key);
}

std::expected<void, std::string> X11KeyboardSynthesizer::type_text(std::string_view text) {
  auto keysyms = keysyms_for_text(text);
  if (!keysyms) return std::unexpected(keysyms.error());
  if (keysyms->empty()) return {};

  SpareKeycodes spare(display_.get());
  if (spare.count() == 0) return std::unexpected("the keyboard map has no spare keycode");
  std::size_t sent = 0;
  std::size_t start = 0;
  for (std::size_t length : split_for_spare_keys(*keysyms, spare.count())) {
    std::span run(keysyms->begin() + start, length);
    // Moved on before sending, so start now marks the end of this run for the check below.
    start += length;
    spare.assign(run);
    std::this_thread::sleep_for(kKeymapSettle);
    for (KeySym keysym : run) {
      // Return and Tab are never put on a spare keycode, so keycode_of would give 0 for them.
      const KeyCode code = typed_with_layout_key(keysym) ? XKeysymToKeycode(display_.get(), keysym)
                                                         : spare.keycode_of(keysym);
      if (code == 0 || !send(code, true) || !send(code, false)) break;
      ++sent;
    }
    XSync(display_.get(), False);
    std::this_thread::sleep_for(kKeymapHold);
    // With runs of 3 and 2 and a failure on the fifth keysym, sent is 4 and start is 5, so typing
    // ends and the error reports 4 of 5.
    if (sent < start) break;
  }
  spare.restore();
  if (sent < keysyms->size())
    return std::unexpected("the X server accepted " + std::to_string(sent) + " of " +
                           std::to_string(keysyms->size()) + " characters");
  return {};
}

void X11KeyboardSynthesizer::discard() {
  if (pressed_.empty()) return;
  // Newest first, and past send, which would edit pressed_ itself. Each code is dropped even if
  // its release is refused, so the loop ends.
  while (!pressed_.empty()) {
    const KeyCode code = pressed_.back();
    pressed_.pop_back();
    XTestFakeKeyEvent(display_.get(), code, False, CurrentTime);
  }
  XSync(display_.get(), False);
}

std::expected<std::unique_ptr<KeyboardSynthesizer>, std::string> make_xtest_keyboard() {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return std::unexpected("cannot open the X display");
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor))
    return std::unexpected("the X server has no XTEST extension");
  return std::make_unique<X11KeyboardSynthesizer>(std::move(display));
}

}  // namespace sonorix::platform::x11
