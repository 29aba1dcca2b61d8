/*
 * Writes a program path as a quoted Exec argument and reads the first word of an Exec value back.
 * Reading folds "%%" into "%" and then strips the quotes, so a path quoted by
 * quote_exec_argument() comes back unchanged from exec_program().
 */
#include "host/facilities/desktop_exec.h"

namespace sonorix::host {
namespace {

std::string collapse_percent_escapes(std::string_view exec) {
  std::string out;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    out += exec[i];
    // Skips the second sign, so "%%%" becomes "%%"; a single "%" as in "%u" is kept.
    if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%') ++i;
  }
  return out;
}

std::optional<std::string> quoted_word(std::string_view text) {
  std::string word;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '"') {
      // A closing quote must be followed by a blank or the end: "a"b is refused.
      const bool ends_word = i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\t';
      return ends_word ? std::optional(word) : std::nullopt;
    }
    if (text[i] == '\\') {
      if (++i == text.size()) return std::nullopt;
    }
    word += text[i];
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::string, std::string> quote_exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    // Without the cast, bytes of UTF-8 letters could be negative and be taken for control
    // characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      return std::unexpected(std::string("the path contains a control character"));
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

std::optional<std::string> exec_program(std::string_view exec) {
  const std::string text = collapse_percent_escapes(exec);
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(text).substr(start);
  if (rest.front() == '"') return quoted_word(rest);
  return std::string(rest.substr(0, rest.find_first_of(" \t")));
}

}  // namespace sonorix::host
