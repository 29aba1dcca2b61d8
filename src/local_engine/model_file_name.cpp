/*
 * Accepts or refuses a name byte by byte; the limit of 255 counts bytes, not characters.
 */
#include "local_engine/model_file_name.h"

namespace sonorix::local_engine {

bool is_bare_file_name(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.size() > 255) return false;
  for (const char c : name) {
    // Where char is signed, UTF-8 bytes would be negative and fail the 0x20 test without this
    // cast.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace sonorix::local_engine
