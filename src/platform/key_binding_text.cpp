/*
 * Converts between key bindings and text such as "Ctrl+Alt+D". Both directions share the table of
 * named keys: writing takes the first row that has the key, reading accepts every spelling in it.
 * Letters, digits and function keys are not in that table and are computed instead. The parser
 * cuts the text at each "+", tries a part first as a modifier and then as a key, and stops at the
 * first part it cannot use.
 */
#include "platform/key_binding_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace sonorix::platform {
namespace {

struct NamedKey {
  std::string_view name;  // the canonical spelling comes first for each key
  Key key;
};

// Row order matters where a key has several names: accelerator_text writes the first one, so
// moving "Esc" above "Escape" would change the text shown for that key.
constexpr std::array kNamedKeys{
    NamedKey{"Space", Key::Space},
    NamedKey{"Escape", Key::Escape},
    NamedKey{"Esc", Key::Escape},
    NamedKey{"Enter", Key::Enter},
    NamedKey{"Return", Key::Enter},
    NamedKey{"Tab", Key::Tab},
    NamedKey{"Backspace", Key::Backspace},
    NamedKey{"Insert", Key::Insert},
    NamedKey{"Ins", Key::Insert},
    NamedKey{"Delete", Key::Delete},
    NamedKey{"Del", Key::Delete},
    NamedKey{"Home", Key::Home},
    NamedKey{"End", Key::End},
    NamedKey{"PageUp", Key::PageUp},
    NamedKey{"PgUp", Key::PageUp},
    NamedKey{"PageDown", Key::PageDown},
    NamedKey{"PgDn", Key::PageDown},
    NamedKey{"Up", Key::Up},
    NamedKey{"ArrowUp", Key::Up},
    NamedKey{"Down", Key::Down},
    NamedKey{"ArrowDown", Key::Down},
    NamedKey{"Left", Key::Left},
    NamedKey{"ArrowLeft", Key::Left},
    NamedKey{"Right", Key::Right},
    NamedKey{"ArrowRight", Key::Right},
    NamedKey{"Pause", Key::Pause},
    NamedKey{"PrintScreen", Key::PrintScreen},
    NamedKey{"Print", Key::PrintScreen},
    NamedKey{"Menu", Key::Menu},
};

struct NamedModifier {
  std::string_view name;
  Modifier modifier;
};

constexpr std::array kModifiers{
    NamedModifier{"Ctrl", kControl}, NamedModifier{"Control", kControl},
    NamedModifier{"Shift", kShift},  NamedModifier{"Alt", kAlt},
    NamedModifier{"Super", kSuper},  NamedModifier{"Win", kSuper},
    NamedModifier{"Meta", kSuper},
};

// Without the casts a byte above 127 could reach std::tolower as a negative number, for which its
// behaviour is undefined.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The result is a view into the caller's text, not a copy; a text of blanks only becomes empty.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<Key> key_named(std::string_view name) {
  if (name.size() == 1) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    if (c >= 'a' && c <= 'z') return letter_key(c);
    if (c >= '0' && c <= '9') return digit_key(static_cast<unsigned>(c - '0'));
  }
  // At most two digits get through, so std::stoi can neither throw nor overflow. The test for a
  // leading zero refuses "F0" and "F05", while "f12" gives 12.
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f') &&
      name[1] != '0' && std::ranges::all_of(name.substr(1), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    const unsigned number = static_cast<unsigned>(std::stoi(std::string(name.substr(1))));
    // "F25" has the right form but fails here; it then finds no row in the table either and ends
    // as an unknown name.
    if (number >= 1 && number <= 24) return function_key(number);
  }
  for (const auto& named : kNamedKeys)
    if (same_name(named.name, name)) return named.key;
  return std::nullopt;
}

std::optional<Modifier> modifier_named(std::string_view name) {
  for (const auto& named : kModifiers)
    if (same_name(named.name, name)) return named.modifier;
  return std::nullopt;
}

std::string quoted(std::string_view text) {
  std::string result = "\"";  // appended, not "\"" + ...: g++ 12 -O3 warns falsely on that form
  result += text;
  return result += '"';
}

}  // namespace

std::string accelerator_text(const KeyBinding& binding) {
  std::string text;
  if (binding.modifiers & kControl) text += "Ctrl+";
  if (binding.modifiers & kShift) text += "Shift+";
  if (binding.modifiers & kAlt) text += "Alt+";
  if (binding.modifiers & kSuper) text += "Super+";
  const Key key = binding.key;
  // Counts from the first key of a run, so the enum must keep letters, digits and function keys
  // each consecutive and ascending. F9 lies 8 after F1 and is written as 8 + 1.
  const auto offset = [key](Key first) {
    return static_cast<unsigned>(key) - static_cast<unsigned>(first);
  };
  if (is_letter(key)) return text + static_cast<char>('A' + offset(Key::A));
  if (is_digit(key)) return text + static_cast<char>('0' + offset(Key::Digit0));
  if (is_function_key(key)) return text + "F" + std::to_string(offset(Key::F1) + 1);
  for (const auto& named : kNamedKeys)
    if (named.key == key) return text + std::string(named.name);
  // A key without a name still gives a text, but parse_accelerator does not read "?" back.
  return text + "?";
}

std::expected<KeyBinding, std::string> parse_accelerator(std::string_view text) {
  const std::string_view whole = trimmed(text);
  if (whole.empty()) return std::unexpected(std::string("The hotkey is empty"));
  KeyBinding binding;
  std::optional<Key> key;
  std::string_view rest = whole;
  while (true) {
    const auto plus = rest.find('+');
    // Without a further "+", find returns npos and substr takes all that is left, which makes this
    // the last part.
    const std::string_view part = trimmed(rest.substr(0, plus));
    // Catches "Ctrl++D" and also "Ctrl+", where the text after the last plus is empty.
    if (part.empty()) return std::unexpected(quoted(whole) + " is not a hotkey");
    if (auto modifier = modifier_named(part)) {
      // Repeating a modifier changes nothing: "Ctrl+Control+D" reads the same as "Ctrl+D".
      binding.modifiers |= *modifier;
    } else if (auto named = key_named(part)) {
      // Even the same key twice, as in "D+D", is refused.
      if (key) return std::unexpected(quoted(whole) + " has more than one key");
      key = *named;
    } else {
      return std::unexpected("Unknown key " + quoted(part) + " in " + quoted(whole));
    }
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  if (!key) return std::unexpected(quoted(whole) + " has no key besides the modifiers");
  binding.key = *key;
  return binding;
}

}  // namespace sonorix::platform
