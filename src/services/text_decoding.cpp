/*
 * Turns reply bytes into valid UTF-8 whatever the server claims about them. The content type is
 * searched for a charset; UTF-8 or no charset goes through a direct scan, and other names go
 * through ICU by way of UTF-16. If ICU doesn't know the name or the conversion fails, the direct
 * scan is the fallback, so decoding has no error result.
 */
#include "services/text_decoding.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "services/ascii_lower.h"

namespace sonorix::services {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // Blank text has to leave here, as the length computed below needs both positions to exist.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

std::string to_utf8(const std::u16string& text) {
  // Three bytes per UTF-16 unit is the worst case: a single unit needs at most 3, and a surrogate
  // pair needs 4 for its two units.
  std::string out(text.size() * 3, '\0');
  std::int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Unpaired surrogates, which have no UTF-8 form, become U+FFFD instead of failing the whole
  // text.
  u_strToUTF8WithSub(out.data(), static_cast<std::int32_t>(out.size()), &length, text.data(),
                     static_cast<std::int32_t>(text.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

// Converts with ICU; empty when the charset is unknown.
std::optional<std::string> decode_with(std::string_view bytes, const std::string& charset) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(charset.c_str(), &status));
  if (U_FAILURE(status) || !converter) return std::nullopt;
  const UChar replacement = 0xFFFD;
  // ICU calls do nothing when handed a failed status, so it is reset before each call; otherwise
  // one failed setting would block the conversion.
  status = U_ZERO_ERROR;
  ucnv_setSubstString(converter.get(), &replacement, 1, &status);
  status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                      &status);
  // Should the text not fit, ICU reports an overflow as a failure, and the caller falls back to
  // utf8_lossy.
  std::u16string text(bytes.size() * 2 + 2, u'\0');
  status = U_ZERO_ERROR;
  const std::int32_t length =
      ucnv_toUChars(converter.get(), text.data(), static_cast<std::int32_t>(text.size()),
                    bytes.data(), static_cast<std::int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  text.resize(static_cast<std::size_t>(length));
  return to_utf8(text);
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::int32_t at = 0;
  while (at < length) {
    const std::int32_t start = at;
    UChar32 c;
    // Moves `at` past at least one byte, so the loop ends, and sets `c` negative for an invalid
    // sequence. The bytes 41 FF 42 become "A", U+FFFD, "B".
    U8_NEXT(data, at, length, c);
    if (c < 0)
      out.append(kReplacement);
    else
      out.append(
          bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
  }
  return out;
}

std::string charset_of(std::string_view content_type) {
  // Starts at the first ';' to skip the media type. For `text/plain; Charset="ISO-8859-1"` the
  // result is "iso-8859-1".
  std::size_t at = content_type.find(';');
  while (at != std::string_view::npos) {
    const std::size_t next = content_type.find(';', at + 1);
    // For the last parameter `next` is npos, and substr clamps the huge count to the end of the
    // text.
    const std::string_view parameter = trim(content_type.substr(at + 1, next - at - 1));
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        ascii_lower(trim(parameter.substr(0, equals))) == "charset") {
      std::string_view value = trim(parameter.substr(equals + 1));
      // The size check keeps a lone quote from counting as both the opening and the closing one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return ascii_lower(value);
    }
    at = next;
  }
  return {};
}

std::string decode_body(std::string_view bytes, std::string_view content_type) {
  const std::string charset = charset_of(content_type);
  if (charset.empty() || charset == "utf-8" || charset == "utf8") return utf8_lossy(bytes);
  if (auto decoded = decode_with(bytes, charset)) return *decoded;
  return utf8_lossy(bytes);
}

}  // namespace sonorix::services
