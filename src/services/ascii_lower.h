#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace sonorix::services {

// `text` with its ASCII capitals lowered, whatever the locale; every other byte as it was.
inline std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lowered;
}

}  // namespace sonorix::services
