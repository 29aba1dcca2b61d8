#pragma once

#include <string>
#include <string_view>

namespace sonorix::services {

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// A reply body as UTF-8 text, decoded with the charset named by its content type (UTF-8 when
// none is named or the name is unknown); undecodable bytes become U+FFFD.
std::string decode_body(std::string_view bytes, std::string_view content_type);

// The "charset" parameter of a content type, lower-cased and unquoted; empty when absent.
std::string charset_of(std::string_view content_type);

}  // namespace sonorix::services
