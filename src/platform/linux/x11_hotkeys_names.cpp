/*
 * Translates a key binding into the keysym and modifier mask that an X key grab is made from, and
 * into its name for error texts. The functions keep no state and depend on the binding alone.
 */
#include "platform/linux/x11_hotkeys_names.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "platform/key_binding_text.h"

namespace sonorix::platform::linux_x11 {

std::string binding_name(const KeyBinding& binding) { return accelerator_text(binding); }

unsigned long binding_keysym(const KeyBinding& binding) {
  const Key key = binding.key;
  // Relies on the enumerators of each range being consecutive, as the X keysyms are: the third
  // letter is 2 past Key::A and gives XK_a + 2, which is XK_c.
  const auto offset = [key](Key first) {
    return static_cast<unsigned long>(key) - static_cast<unsigned long>(first);
  };
  if (is_letter(key)) return XK_a + offset(Key::A);
  if (is_digit(key)) return XK_0 + offset(Key::Digit0);
  if (is_function_key(key)) return XK_F1 + offset(Key::F1);
  switch (key) {
    case Key::Space:
      return XK_space;
    case Key::Escape:
      return XK_Escape;
    case Key::Enter:
      return XK_Return;
    case Key::Tab:
      return XK_Tab;
    case Key::Backspace:
      return XK_BackSpace;
    case Key::Insert:
      return XK_Insert;
    case Key::Delete:
      return XK_Delete;
    case Key::Home:
      return XK_Home;
    case Key::End:
      return XK_End;
    case Key::PageUp:
      return XK_Prior;
    case Key::PageDown:
      return XK_Next;
    case Key::Up:
      return XK_Up;
    case Key::Down:
      return XK_Down;
    case Key::Left:
      return XK_Left;
    case Key::Right:
      return XK_Right;
    case Key::Pause:
      return XK_Pause;
    case Key::PrintScreen:
      return XK_Print;
    case Key::Menu:
      return XK_Menu;
    // NoSymbol has no keycode, so register_binding() refuses such a key.
    default:
      return NoSymbol;
  }
}

unsigned binding_x_mask(const KeyBinding& binding) {
  // Each bit set here must also be in kBindingMods, or on_key() would never find the binding's
  // mask in an event.
  unsigned mask = 0;
  if (binding.modifiers & kControl) mask |= ControlMask;
  if (binding.modifiers & kShift) mask |= ShiftMask;
  if (binding.modifiers & kAlt) mask |= Mod1Mask;
  if (binding.modifiers & kSuper) mask |= Mod4Mask;
  return mask;
}

}  // namespace sonorix::platform::linux_x11
