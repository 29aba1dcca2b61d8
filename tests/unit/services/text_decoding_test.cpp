/*
 * Checks how reply bytes become valid UTF-8 text. The tests cover replacing invalid bytes, finding
 * the charset in a content type, and decode_body, which combines the two.
 */
#include "services/text_decoding.h"

#include <gtest/gtest.h>

namespace sonorix::services {
namespace {

// Valid sequences pass through unchanged, and the text around a bad byte is kept.
TEST(TextDecoding, InvalidUtf8BecomesReplacementCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"gr\xc3\xbc\xc3\x9f", "gr\xc3\xbc\xc3\x9f"},
      {"a\xff"
       "b",
       "a\uFFFD"
       "b"},
      {"\xe6\x97", "\uFFFD"},                  // a truncated sequence is one replacement
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate is not UTF-8
      {"\xf0\x9f\x98\x80", "\U0001F600"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(utf8_lossy(bytes), text);
}

// The name comes back in lower case without quotes or surrounding spaces, and empty when the type
// names none.
TEST(TextDecoding, CharsetComesFromTheContentType) {
  const std::pair<const char*, const char*> cases[] = {
      {"text/plain", ""},
      {"text/plain; charset=ISO-8859-1", "iso-8859-1"},
      {"application/json;CHARSET=\"utf-8\"", "utf-8"},
      {"text/html; boundary=x; charset = windows-1252 ", "windows-1252"},
  };
  for (const auto& [type, charset] : cases) EXPECT_EQ(charset_of(type), charset) << type;
}

TEST(TextDecoding, BodiesDecodeByTheirCharset) {
  const std::string latin1 = "cl\xe9 invalide";
  EXPECT_EQ(decode_body(latin1, "text/plain; charset=iso-8859-1"), "cl\u00e9 invalide");
  EXPECT_EQ(decode_body("\x93quoted\x94", "text/plain; charset=windows-1252"),
            "\u201cquoted\u201d");
  // With no charset, or an unknown one, the body is read as UTF-8: the lone byte E9 becomes a
  // replacement character instead of an accented letter.
  EXPECT_EQ(decode_body(latin1, "text/plain"), "cl\uFFFD invalide");
  EXPECT_EQ(decode_body(latin1, "text/plain; charset=no-such-charset"), "cl\uFFFD invalide");
  EXPECT_EQ(decode_body("", "text/plain; charset=iso-8859-1"), "");
}

}  // namespace
}  // namespace sonorix::services
