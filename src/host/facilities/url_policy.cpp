/*
 * Decides whether a URL may leave the application, by a test of its characters followed by a match
 * against a short list of prefixes.
 */
#include "host/facilities/url_policy.h"

#include <algorithm>
#include <array>

namespace sonorix::host {
namespace {

constexpr std::array<std::string_view, 4> kAllowedPrefixes = {"http://", "https://",
                                                              "mailto:", "tel:"};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  // The size test must come first, because std::equal reads prefix.size() characters from text.
  // Only text is lowered, so the prefixes in the list must be lower case.
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char p, char t) { return p == ascii_lower(t); });
}

bool is_printable_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative; the cast makes the range test
    // exact.
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F;
  });
}

}  // namespace

bool is_openable_url(std::string_view url) {
  // An empty URL passes this test, having no bad character, and is refused by the prefix match
  // below.
  if (!is_printable_ascii(url)) return false;
  return std::any_of(
      kAllowedPrefixes.begin(), kAllowedPrefixes.end(),
      [url](std::string_view prefix) { return starts_with_ignoring_case(url, prefix); });
}

}  // namespace sonorix::host
