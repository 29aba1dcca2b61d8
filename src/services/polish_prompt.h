#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sonorix::services {

struct PolishPrompt {
  std::string system_text;
  std::string user_text;
};

// One sentence per table; unknown values fall back to the default row.
std::string_view preset_instruction(const std::optional<std::string>& preset);
std::string_view intensity_instruction(std::optional<std::uint8_t> intensity);  // absent = 50
std::string_view language_instruction(const std::optional<std::string>& language);
// Asks the model to keep the user's vocabulary (the terms as one list) as written; empty when
// there is none.
std::string vocabulary_instruction(const std::optional<std::string>& vocabulary);

// The chat request's two messages for rewriting `text`; the text is inserted unchanged.
PolishPrompt build_polish_prompt(const std::string& text, const std::optional<std::string>& preset,
                                 std::optional<std::uint8_t> intensity,
                                 const std::optional<std::string>& language,
                                 const std::optional<std::string>& vocabulary = std::nullopt);

}  // namespace sonorix::services
