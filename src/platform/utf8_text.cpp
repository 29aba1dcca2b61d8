/*
 * Decodes UTF-8 strictly, taking one code point after another off the front of a view until it is
 * empty or a sequence is refused.
 */
#include "platform/utf8_text.h"

#include <optional>

namespace sonorix::platform {
namespace {

// Decodes one UTF-8 sequence at the front of `text` and removes it; nothing when malformed.
std::optional<char32_t> take_code_point(std::string_view& text) {
  // The text must not be empty here. On failure the view is left unshortened.
  const auto lead = static_cast<unsigned char>(text.front());
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
  if (length == 0 || text.size() < length) return std::nullopt;
  // The mask keeps the lead byte's payload bits. For E2 82 AC it is 0x0F, giving 2, then 0x82,
  // then 0x20AC.
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next >> 6) != 0x2) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  // Smallest value allowed per length, which refuses overlong forms: C0 80 decodes to 0, below
  // 0x80.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return std::nullopt;
  text.remove_prefix(length);
  return value;
}

}  // namespace

std::expected<std::vector<char32_t>, std::string> characters_to_type(std::string_view utf8) {
  std::vector<char32_t> characters;
  // Each character takes at least one byte, so the byte count is enough room.
  characters.reserve(utf8.size());
  while (!utf8.empty()) {
    auto character = take_code_point(utf8);
    if (!character) return std::unexpected("the text is not valid UTF-8");
    if (*character == 0) return std::unexpected("the text contains a NUL character");
    characters.push_back(*character);
  }
  return characters;
}

}  // namespace sonorix::platform
