#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sonorix::platform {

// A key named by what it does, never by its position: the Control or Shift modifier, the Insert
// key, or the key that produces a character on the keyboard layout in use.
struct Key {
  enum class Kind { Control, Shift, Insert, Character };

  Kind kind = Kind::Control;
  char32_t character = 0;

  static Key control() { return {Kind::Control, 0}; }
  static Key shift() { return {Kind::Shift, 0}; }
  static Key insert() { return {Kind::Insert, 0}; }
  static Key producing(char32_t character) { return {Kind::Character, character}; }
};

// Synthesizes key events for the window that has the keyboard focus. One object serves one
// thread. Every failure carries an error text.
class KeyboardSynthesizer {
 public:
  virtual ~KeyboardSynthesizer() = default;

  virtual std::expected<void, std::string> press(Key key) = 0;
  virtual std::expected<void, std::string> release(Key key) = 0;
  // A press followed by a release.
  virtual std::expected<void, std::string> click(Key key) = 0;

  // Types the UTF-8 text as one batch, every character as itself whatever the layout; a line
  // feed as Return and a tab as Tab. Refuses a text with a NUL character, or with characters
  // this synthesizer has no keys for, before sending anything.
  virtual std::expected<void, std::string> type_text(std::string_view text) = 0;

  // How many characters of the UTF-8 text this synthesizer has no keys for. Synthesizers that
  // make their own keys type every character (0); those that can send only the keys of the
  // desktop's keyboard layout (the desktop portal's) cannot type the rest.
  virtual std::size_t characters_without_keys(std::string_view) { return 0; }

  // Releases every key this object pressed and has not released yet.
  virtual void discard() = 0;
};

// Called just before the desktop is asked whether Sonorix may send keys, which may show the user
// a dialog, so that the user can be told what it is for.
using ConsentNotice = std::function<void()>;

// A synthesizer on its own connection to the display, or the reason none can be made.
std::expected<std::unique_ptr<KeyboardSynthesizer>, std::string> make_keyboard_synthesizer(
    const ConsentNotice& before_asking = {});

}  // namespace sonorix::platform
