/*
 * Checks a store name byte by byte after testing its length and dots; reading bytes as unsigned
 * lets UTF-8 letters pass.
 */
#include "host/facilities/store_file_name.h"

namespace sonorix::host {

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '.') return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

}  // namespace sonorix::host
