// The transcription reply parser and the decoding of error bodies in the charset their content
// type names. Input: a content type up to the first line feed, then the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "services/text_decoding.h"
#include "services/transcription.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sonorix::services;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  const std::string_view content_type =
      split == std::string_view::npos ? std::string_view() : input.substr(0, split);
  const std::string_view body = split == std::string_view::npos ? input : input.substr(split + 1);

  // A reply either gives its text or a description; never both, never an empty description.
  auto text = parse_transcription_reply(body);
  if (!text) FUZZ_CHECK(!text.error().empty());
  auto again = parse_transcription_reply(input);
  if (!again) FUZZ_CHECK(!again.error().empty());

  // Decoded bodies are valid UTF-8 whatever the bytes and the charset name.
  const std::string decoded = decode_body(body, content_type);
  FUZZ_CHECK(utf8_lossy(decoded) == decoded);
  const std::string lossy = utf8_lossy(input);
  FUZZ_CHECK(utf8_lossy(lossy) == lossy);
  const std::string charset = charset_of(content_type);
  for (char c : charset) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
  return 0;
}
