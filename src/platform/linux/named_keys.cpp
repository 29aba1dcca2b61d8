/*
 * Maps named keys to fixed keysym lists and to texts for messages; a character key falls out of
 * both switches and is handled after them.
 */
#include "platform/linux/named_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>
#include <cstdio>

namespace sonorix::platform {

std::span<const std::uint32_t> named_key_keysyms(Key key) {
  // Static, because the returned span only points at the array.
  static constexpr std::array<std::uint32_t, 2> kControl{XKB_KEY_Control_L, XKB_KEY_Control_R};
  static constexpr std::array<std::uint32_t, 2> kShift{XKB_KEY_Shift_L, XKB_KEY_Shift_R};
  static constexpr std::array<std::uint32_t, 2> kInsert{XKB_KEY_Insert, XKB_KEY_KP_Insert};
  switch (key.kind) {
    case Key::Kind::Control:
      return kControl;
    case Key::Kind::Shift:
      return kShift;
    case Key::Kind::Insert:
      return kInsert;
    case Key::Kind::Character:
      break;
  }
  return {};
}

std::string describe_key(Key key) {
  switch (key.kind) {
    case Key::Kind::Control:
      return "Control";
    case Key::Kind::Shift:
      return "Shift";
    case Key::Kind::Insert:
      return "Insert";
    case Key::Kind::Character:
      break;
  }
  char name[16];
  // Pads to four hex digits at least: 'a' gives U+0061, while 0x1F600 gives U+1F600.
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(key.character));
  return name;
}

}  // namespace sonorix::platform
