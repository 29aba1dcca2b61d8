#pragma once

#include <string_view>

namespace sonorix::local_engine {

// True for a name the page may hand over for a file in the models folder: not empty, not hidden
// (no leading dot, which also refuses "." and ".."), no path separator and no control character.
bool is_bare_file_name(std::string_view name);

}  // namespace sonorix::local_engine
