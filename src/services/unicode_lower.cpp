/*
 * Lower-cases UTF-8 text by way of UTF-16, the form ICU's case mapping works on. The input is
 * decoded, mapped in a buffer that may be enlarged once, then encoded again. If the mapping fails,
 * the caller still gets its text back, unlowered but with invalid sequences already replaced.
 */
#include "services/unicode_lower.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <string>

namespace sonorix::services {
namespace {

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  // Enough for any input: no UTF-8 sequence decodes to more UTF-16 units than it has bytes.
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t at = 0;
  while (at < length) {
    UChar32 c;
    U8_NEXT_OR_FFFD(bytes, at, length, c);
    if (U_IS_BMP(c)) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  return out;
}

std::string to_utf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t at = 0;
  while (at < length) {
    UChar32 c;
    U16_NEXT(text.data(), at, length, c);
    char buffer[U8_MAX_LENGTH];
    std::int32_t size = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), size, U8_MAX_LENGTH, c, error);
    if (error) continue;
    out.append(buffer, static_cast<std::size_t>(size));
  }
  return out;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  const std::u16string source = to_utf16(text);
  // Full case mapping can grow the text; a second pass gets the exact size if needed.
  std::u16string lowered(source.size() + 16, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t size =
        u_strToLower(lowered.data(), static_cast<std::int32_t>(lowered.size()), source.data(),
                     static_cast<std::int32_t>(source.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU returns the full length it needs, so the second attempt has room for the
      // whole result.
      lowered.assign(static_cast<std::size_t>(size), u'\0');
      continue;
    }
    // An exactly full buffer yields only a missing-terminator warning, which U_FAILURE does not
    // count, so the second pass gets through here.
    if (U_FAILURE(status)) return to_utf8(source);
    lowered.resize(static_cast<std::size_t>(size));
    return to_utf8(lowered);
  }
  return to_utf8(source);
}

}  // namespace sonorix::services
