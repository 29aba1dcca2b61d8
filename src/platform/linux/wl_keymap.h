#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "platform/linux/unique_fd.h"

namespace sonorix::platform::wl {

struct XkbContextUnref {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct XkbKeymapUnref {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct XkbStateUnref {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using XkbContextPtr = std::unique_ptr<xkb_context, XkbContextUnref>;
using XkbKeymapPtr = std::unique_ptr<xkb_keymap, XkbKeymapUnref>;
using XkbStatePtr = std::unique_ptr<xkb_state, XkbStateUnref>;

// Key events name keys by evdev code; xkb keycodes are those plus 8.
inline constexpr xkb_keycode_t kEvdevOffset = 8;

// A generated keymap gives its keysyms the keycodes from kFirstGeneratedKeycode on, and stays
// within the keycodes every client understands.
inline constexpr xkb_keycode_t kFirstGeneratedKeycode = 9;
inline constexpr std::size_t kGeneratedKeys = 255 - kFirstGeneratedKeycode + 1;

std::expected<XkbContextPtr, std::string> make_xkb_context();

// The keymap a keyboard on this desktop most likely has: xkbcommon's default rules, model,
// layout, variant and options, which the XKB_DEFAULT_* environment variables override.
std::expected<XkbKeymapPtr, std::string> usual_keymap(xkb_context* context);

// A keymap with one key per keysym, each on the first level, keycodes in order from
// kFirstGeneratedKeycode. At most kGeneratedKeys keysyms.
std::expected<XkbKeymapPtr, std::string> keymap_for_keysyms(xkb_context* context,
                                                            std::span<const xkb_keysym_t> keysyms);

// The first key producing the keysym without modifiers on the first layout, or 0.
xkb_keycode_t keycode_of(xkb_keymap* keymap, xkb_keysym_t keysym);

// The keymap's text in a sealed memory file, as the compositor maps it: `size` counts the
// closing NUL.
struct KeymapFile {
  UniqueFd fd;
  std::uint32_t size = 0;
};
std::expected<KeymapFile, std::string> keymap_file(xkb_keymap* keymap);

}  // namespace sonorix::platform::wl
