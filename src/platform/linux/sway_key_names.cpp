/*
 * Builds the key text for a sway key binding: the modifiers in a fixed order, whatever order they
 * were set in, then the key's xkb name.
 */
#include "platform/linux/sway_key_names.h"

#include <xkbcommon/xkbcommon.h>

#include <array>

#include "platform/linux/x11_hotkeys_names.h"

namespace sonorix::platform::sway {

std::string bindsym_keys(const KeyBinding& binding) {
  std::string keys;
  const std::array<std::pair<Modifier, const char*>, 4> modifiers{{
      {kControl, "Ctrl+"},
      {kShift, "Shift+"},
      {kAlt, "Mod1+"},
      {kSuper, "Mod4+"},
  }};
  // Control and Shift set together give "Ctrl+Shift+" before the key's name.
  for (const auto& [modifier, name] : modifiers)
    if ((binding.modifiers & modifier) != 0) keys += name;
  std::array<char, 64> name{};
  const auto keysym = static_cast<xkb_keysym_t>(linux_x11::binding_keysym(binding));
  if (xkb_keysym_get_name(keysym, name.data(), name.size()) > 0) keys += name.data();
  return keys;
}

}  // namespace sonorix::platform::sway
