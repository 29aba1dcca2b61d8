#include "platform/linux/x11_hotkeys_names.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace sonorix::platform::linux_x11 {

std::string binding_name(const KeyBinding& binding) {
  std::string name;
  if (binding.modifiers & kControl) name += "Control+";
  if (binding.modifiers & kShift) name += "Shift+";
  if (binding.modifiers & kAlt) name += "Alt+";
  if (binding.modifiers & kSuper) name += "Super+";
  name += binding.key == Key::Space ? "Space" : "Escape";
  return name;
}

unsigned long binding_keysym(const KeyBinding& binding) {
  return binding.key == Key::Space ? XK_space : XK_Escape;
}

unsigned binding_x_mask(const KeyBinding& binding) {
  unsigned mask = 0;
  if (binding.modifiers & kControl) mask |= ControlMask;
  if (binding.modifiers & kShift) mask |= ShiftMask;
  if (binding.modifiers & kAlt) mask |= Mod1Mask;
  if (binding.modifiers & kSuper) mask |= Mod4Mask;
  return mask;
}

}  // namespace sonorix::platform::linux_x11
