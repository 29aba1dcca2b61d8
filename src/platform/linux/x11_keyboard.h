#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace sonorix::platform::x11 {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Key events through XTest on a connection of its own (Xlib connections are not shared across
// threads). Keys are found by keysym on the current keyboard map, never by a fixed keycode.
class X11KeyboardSynthesizer final : public KeyboardSynthesizer {
 public:
  explicit X11KeyboardSynthesizer(DisplayPtr display) : display_(std::move(display)) {}
  ~X11KeyboardSynthesizer() override { discard(); }
  X11KeyboardSynthesizer(const X11KeyboardSynthesizer&) = delete;
  X11KeyboardSynthesizer& operator=(const X11KeyboardSynthesizer&) = delete;

  std::expected<void, std::string> press(Key key) override;
  std::expected<void, std::string> release(Key key) override;
  std::expected<void, std::string> click(Key key) override;
  std::expected<void, std::string> type_text(std::string_view text) override;
  void discard() override;

 private:
  std::expected<KeyCode, std::string> keycode_for(Key key) const;
  std::expected<void, std::string> send(KeyCode code, bool down);

  DisplayPtr display_;
  std::vector<KeyCode> pressed_;
};

// Programs read a keyboard map change when they get to its notification, and translate the keys
// that follow with the map they read then. So keys that rely on a change wait a moment after it,
// and a lent keycode stays as it is for a while after its last key, for programs that lag behind.
inline constexpr std::chrono::milliseconds kKeymapSettle{20};
inline constexpr std::chrono::milliseconds kKeymapHold{100};

// A synthesizer on its own connection to the X display, or the reason none can be made.
std::expected<std::unique_ptr<KeyboardSynthesizer>, std::string> make_xtest_keyboard();

}  // namespace sonorix::platform::x11
