#pragma once

#include <string_view>

namespace sonorix::platform {

// Clipboard managers (Klipper, KeePassXC-aware tools and others) keep content that also offers
// this type, with this content, out of their history: the dictated text is on the clipboard only
// for the moment of the paste.
inline constexpr const char* kPasswordManagerHint = "x-kde-passwordManagerHint";
inline constexpr std::string_view kPasswordManagerHintContent = "secret";

}  // namespace sonorix::platform
