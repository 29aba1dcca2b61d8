#include "shell/dictation_hotkey_rules.h"

#include "platform/key_binding_text.h"

namespace sonorix::shell {
namespace {

using platform::Key;

// Keys that do nothing in a text field on their own, so they may be used without Ctrl, Alt or
// Super.
bool stands_alone(Key key) {
  return platform::is_function_key(key) || key == Key::Pause || key == Key::PrintScreen ||
         key == Key::Menu || key == Key::Insert;
}

}  // namespace

std::optional<std::string> refusal_for_dictation_hotkey(const platform::KeyBinding& binding) {
  if (binding.key == Key::Escape)
    return std::string("Escape cancels a recording and cannot be the hotkey");
  constexpr unsigned kCommandModifiers = platform::kControl | platform::kAlt | platform::kSuper;
  if ((binding.modifiers & kCommandModifiers) == 0 && !stands_alone(binding.key))
    return platform::accelerator_text(binding) +
           " would stop that key from typing: add Ctrl, Alt or Super";
  return std::nullopt;
}

}  // namespace sonorix::shell
