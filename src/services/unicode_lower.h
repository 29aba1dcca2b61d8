#pragma once

#include <string>
#include <string_view>

namespace sonorix::services {

// Full Unicode lower-casing of UTF-8 text (one character may become several). Invalid
// sequences come back as U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace sonorix::services
