/*
 * Spells a key binding as the portal's trigger text: the modifiers in a fixed order, then the key.
 * key_name works out letters, digits and function keys from their place in the Key enum and leaves
 * the rest to the table in keysym_name.
 */
#include "platform/linux/portal_global_shortcuts_trigger.h"

#include <array>
#include <string_view>

namespace sonorix::platform::portal {
namespace {

std::string_view keysym_name(Key key) {
  switch (key) {
    case Key::Space:
      return "space";
    case Key::Escape:
      return "Escape";
    case Key::Enter:
      return "Return";
    case Key::Tab:
      return "Tab";
    case Key::Backspace:
      return "BackSpace";
    case Key::Insert:
      return "Insert";
    case Key::Delete:
      return "Delete";
    case Key::Home:
      return "Home";
    case Key::End:
      return "End";
    case Key::PageUp:
      return "Page_Up";
    case Key::PageDown:
      return "Page_Down";
    case Key::Up:
      return "Up";
    case Key::Down:
      return "Down";
    case Key::Left:
      return "Left";
    case Key::Right:
      return "Right";
    case Key::Pause:
      return "Pause";
    case Key::PrintScreen:
      return "Print";
    case Key::Menu:
      return "Menu";
    default:
      // A key without an entry gives an empty name, which key_name passes on.
      return {};
  }
}

std::string key_name(Key key) {
  // Needs the letters, digits and function keys to be numbered consecutively in Key: C is 2 past A
  // and gives "c", F9 is 8 past F1 and gives "F9".
  const auto offset = [key](Key first) {
    return static_cast<unsigned>(key) - static_cast<unsigned>(first);
  };
  if (is_letter(key)) return std::string(1, static_cast<char>('a' + offset(Key::A)));
  if (is_digit(key)) return std::string(1, static_cast<char>('0' + offset(Key::Digit0)));
  // Appended, not "F" + to_string(): gcc 12 misreads that insert at -O3 as an overlapping copy.
  if (is_function_key(key)) return std::string("F").append(std::to_string(offset(Key::F1) + 1));
  return std::string(keysym_name(key));
}

struct ModifierName {
  Modifier modifier;
  std::string_view name;
};

// The order here is the order in the text, so Shift+Ctrl+Space becomes "CTRL+SHIFT+space".
constexpr std::array kModifierNames{
    ModifierName{kControl, "CTRL"},
    ModifierName{kAlt, "ALT"},
    ModifierName{kShift, "SHIFT"},
    ModifierName{kSuper, "LOGO"},
};

}  // namespace

std::string preferred_trigger(const KeyBinding& binding) {
  std::string text;
  // Each modifier brings its own "+", so a binding without any is just the key name.
  for (const auto& [modifier, name] : kModifierNames)
    if ((binding.modifiers & modifier) != 0) text.append(name).append("+");
  return text + key_name(binding.key);
}

}  // namespace sonorix::platform::portal
