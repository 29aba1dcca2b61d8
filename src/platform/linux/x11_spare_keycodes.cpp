#include "platform/linux/x11_spare_keycodes.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

#include "platform/linux/x11_keyboard_keysyms.h"

namespace sonorix::platform::x11 {
namespace {

struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};

}  // namespace

SpareKeycodes::SpareKeycodes(Display* display) : display_(display) {
  int min_keycode = 0, max_keycode = 0;
  XDisplayKeycodes(display_, &min_keycode, &max_keycode);
  const int count = max_keycode - min_keycode + 1;
  std::unique_ptr<KeySym, XFreeDeleter> map(XGetKeyboardMapping(
      display_, static_cast<KeyCode>(min_keycode), count, &keysyms_per_keycode_));
  if (!map || keysyms_per_keycode_ <= 0) return;
  for (int i = 0; i < count; ++i) {
    const KeySym* row = map.get() + static_cast<std::ptrdiff_t>(i) * keysyms_per_keycode_;
    if (std::all_of(row, row + keysyms_per_keycode_, [](KeySym s) { return s == NoSymbol; }))
      keycodes_.push_back(static_cast<KeyCode>(min_keycode + i));
  }
  current_.assign(keycodes_.size(), NoSymbol);
}

void SpareKeycodes::assign(std::span<const KeySym> keysyms) {
  std::vector<KeySym> wanted;
  for (KeySym keysym : keysyms) {
    if (typed_with_layout_key(keysym)) continue;
    if (std::find(wanted.begin(), wanted.end(), keysym) != wanted.end()) continue;
    if (wanted.size() == keycodes_.size()) break;
    wanted.push_back(keysym);
  }
  // Keysyms already in place keep their keycode, and a keycode keeps its keysym until another one
  // needs the place: a program that reads the keys late still finds them as they were sent.
  std::vector<KeySym> next = current_;
  std::vector<bool> needed(keycodes_.size(), false);
  std::vector<KeySym> missing;
  for (KeySym keysym : wanted) {
    auto it = std::find(current_.begin(), current_.end(), keysym);
    if (it != current_.end())
      needed[it - current_.begin()] = true;
    else
      missing.push_back(keysym);
  }
  auto free_place = [&](bool empty_only) {
    for (std::size_t i = 0; i < next.size(); ++i)
      if (!needed[i] && (!empty_only || next[i] == NoSymbol)) return i;
    return next.size();
  };
  for (KeySym keysym : missing) {
    std::size_t place = free_place(true);
    if (place == next.size()) place = free_place(false);
    next[place] = keysym;
    needed[place] = true;
  }
  apply(next);
}

KeyCode SpareKeycodes::keycode_of(KeySym keysym) const {
  auto it = std::find(current_.begin(), current_.end(), keysym);
  return it == current_.end() ? 0 : keycodes_[it - current_.begin()];
}

void SpareKeycodes::restore() { apply(std::vector<KeySym>(keycodes_.size(), NoSymbol)); }

// Sends one map change per run of neighbouring keycodes whose keysym changes, then one sync.
void SpareKeycodes::apply(const std::vector<KeySym>& wanted) {
  bool changed = false;
  for (std::size_t i = 0; i < keycodes_.size();) {
    if (wanted[i] == current_[i]) {
      ++i;
      continue;
    }
    std::vector<KeySym> rows;
    const std::size_t first = i;
    do {
      // The same keysym on every level, so Shift or Caps Lock held by the user change nothing.
      rows.insert(rows.end(), keysyms_per_keycode_, wanted[i]);
      current_[i] = wanted[i];
      ++i;
    } while (i < keycodes_.size() && keycodes_[i] == keycodes_[i - 1] + 1 &&
             wanted[i] != current_[i]);
    XChangeKeyboardMapping(display_, keycodes_[first], keysyms_per_keycode_, rows.data(),
                           static_cast<int>(i - first));
    changed = true;
  }
  if (changed) XSync(display_, False);
}

}  // namespace sonorix::platform::x11
