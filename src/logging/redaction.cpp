/*
 * Masks secrets in two passes over a copy of the text. redact first replaces the exact secrets it
 * is given, one after another, then scans the result word by word for tokens that look like keys.
 * The exact pass must come first, because the word scan could replace part of a secret and leave
 * the rest unmatched. The scan copies markers from the first pass whole.
 */
#include "logging/redaction.h"

#include <array>
#include <cctype>

namespace sonorix::logging {
namespace {

// How the keys of the providers and of OpenAI-compatible servers begin.
constexpr std::array<std::string_view, 5> kKeyBeginnings = {"sk-", "sk_", "gsk_", "xai-", "key-"};
// With "sk-" a word needs 3 + 4 = 7 characters to count as a key, so the bare prefix stays
// readable.
constexpr std::size_t kShortestKeyTail = 4;

bool word_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.' ||
         c == '*';
}

bool looks_like_key(std::string_view word) {
  for (const std::string_view beginning : kKeyBeginnings)
    if (word.size() >= beginning.size() + kShortestKeyTail && word.starts_with(beginning))
      return true;
  return false;
}

std::string hide_secret(std::string text, std::string_view secret) {
  // An empty secret would match at every position, and a very short one would mask ordinary text.
  if (secret.size() < 4) return text;
  // Resuming after the marker keeps a secret such as "hidden" from matching inside it forever.
  for (auto at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + kHidden.size()))
    text.replace(at, secret.size(), kHidden);
  return text;
}

std::string hide_key_words(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool after_bearer = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::string_view(text).substr(i).starts_with(kHidden)) {  // hidden already
      out += kHidden;
      i += kHidden.size();
      after_bearer = false;
      continue;
    }
    // Separators leave after_bearer as it is, so it survives the space in "Bearer abc" and hides
    // "abc".
    if (!word_character(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && word_character(text[end])) ++end;
    while (end > i + 1 && text[end - 1] == '.') --end;  // a full stop ends the sentence
    const std::string_view word(text.data() + i, end - i);
    const bool hide = after_bearer || looks_like_key(word);
    out += hide ? kHidden : word;
    after_bearer = word == "Bearer" || word == "bearer";
    i = end;
  }
  return out;
}

}  // namespace

std::string redact(std::string_view text, const std::vector<std::string_view>& secrets) {
  std::string out(text);
  for (const std::string_view secret : secrets) out = hide_secret(std::move(out), secret);
  return hide_key_words(out);
}

}  // namespace sonorix::logging
