#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace sonorix::platform {

// The characters of a UTF-8 text that is to be typed. Refuses malformed UTF-8 ("the text is not
// valid UTF-8") and a NUL character ("the text contains a NUL character").
std::expected<std::vector<char32_t>, std::string> characters_to_type(std::string_view utf8);

}  // namespace sonorix::platform
