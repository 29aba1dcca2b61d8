/*
 * Reads the two halves around the slash separately, so "*" or a malformed half leaves only its own
 * field empty.
 */
#include "local_models/content_range.h"

#include <charconv>

namespace sonorix::local_models {
namespace {

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits must fill the whole text: "12x" stops early, and a value beyond 64 bits sets the
  // error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

ContentRange parse_content_range(std::string_view value) {
  ContentRange range;
  if (!value.starts_with("bytes ")) return range;
  value.remove_prefix(6);
  const auto slash = value.find('/');
  if (slash == std::string_view::npos) return range;
  range.total = number(value.substr(slash + 1));
  const std::string_view span = value.substr(0, slash);
  const auto dash = span.find('-');
  if (dash != std::string_view::npos) {
    const auto first = number(span.substr(0, dash));
    const auto last = number(span.substr(dash + 1));
    // A reversed span such as "200-100/1000" gives no first byte but keeps the total of 1000.
    if (first && last && *first <= *last) range.first = first;
  }
  return range;
}

}  // namespace sonorix::local_models
