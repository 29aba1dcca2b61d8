#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace sonorix::platform {

// Modifier keys of a binding; combine with |.
enum Modifier : unsigned {
  kNoModifier = 0,
  kControl = 1u << 0,
  kShift = 1u << 1,
  kAlt = 1u << 2,
  kSuper = 1u << 3,
};

// The keys a binding can use. Letters, digits and function keys are ranges: `letter_key('d')`,
// `digit_key(7)` and `function_key(12)` give their members.
enum class Key : unsigned short {
  Space,
  Escape,
  Enter,
  Tab,
  Backspace,
  Insert,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  Up,
  Down,
  Left,
  Right,
  Pause,
  PrintScreen,
  Menu,
  A = 100,  // through Z = 125
  Z = 125,
  Digit0 = 200,  // through Digit9 = 209
  Digit9 = 209,
  F1 = 300,  // through F24 = 323
  F24 = 323,
};

constexpr Key letter_key(char lower) {
  return static_cast<Key>(static_cast<unsigned>(Key::A) + static_cast<unsigned>(lower - 'a'));
}
constexpr Key digit_key(unsigned digit) {
  return static_cast<Key>(static_cast<unsigned>(Key::Digit0) + digit);
}
constexpr Key function_key(unsigned number) {
  return static_cast<Key>(static_cast<unsigned>(Key::F1) + number - 1);
}
constexpr bool is_letter(Key key) { return key >= Key::A && key <= Key::Z; }
constexpr bool is_digit(Key key) { return key >= Key::Digit0 && key <= Key::Digit9; }
constexpr bool is_function_key(Key key) { return key >= Key::F1 && key <= Key::F24; }

// A system-wide key combination. Two bindings are the same when both parts are equal.
struct KeyBinding {
  unsigned modifiers = kNoModifier;
  Key key = Key::Space;

  bool operator==(const KeyBinding&) const = default;
};

enum class KeyState { Pressed, Released };

// Called on the main thread for every press and every release of a registered binding. Holding
// the keys down gives one press: the key's auto-repeat is swallowed until the release.
using KeyHandler = std::function<void(const KeyBinding&, KeyState)>;

// The global hotkey facility. Registered bindings reach the handler whichever program has the
// keyboard focus, and are not delivered to that program. Destroying the facility releases every
// binding it still holds.
class GlobalHotkeys {
 public:
  virtual ~GlobalHotkeys() = default;

  // Fails when the binding cannot be held, for example because another program already holds
  // it; nothing of the binding stays held then.
  virtual std::expected<void, std::string> register_binding(const KeyBinding& binding) = 0;
  // Releases a binding; does nothing for one that is not held.
  virtual void unregister_binding(const KeyBinding& binding) = 0;
};

// Connects the facility to the desktop's keyboard and installs the handler. Main thread only.
std::expected<std::unique_ptr<GlobalHotkeys>, std::string> make_global_hotkeys(KeyHandler handler);

}  // namespace sonorix::platform
