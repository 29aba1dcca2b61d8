#pragma once

#include <string_view>

namespace sonorix::host {

// True for a name that can only denote a file directly inside the store's folder: not empty, at
// most 255 bytes, no '/', '\\', NUL or other control character, no "..", and not starting with
// '.' (hidden names are where saves keep their temporary files).
bool is_plain_file_name(std::string_view name);

}  // namespace sonorix::host
