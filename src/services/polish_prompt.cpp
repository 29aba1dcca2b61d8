/*
 * Builds the system and user messages of a text-rewriting chat request from the user's settings.
 * Each setting is mapped on its own to one fixed sentence, and build_polish_prompt joins these in
 * a set order, adds the vocabulary sentence if there is one, and puts the result into both
 * messages. No setting can fail: an absent or unrecognised one still yields a usable sentence.
 */
#include "services/polish_prompt.h"

#include <array>
#include <utility>

namespace sonorix::services {

// The match is exact and case-sensitive, so "casual" gets the default sentence, not the "Casual"
// one. The views point to string literals and stay valid for the whole run.
std::string_view preset_instruction(const std::optional<std::string>& preset) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kPresets{{
      {"Professional",
       "Rewrite in a formal, professional tone suitable for business communication."},
      {"Casual", "Rewrite in a casual, conversational tone. Keep it natural and friendly."},
      {"Technical", "Preserve technical terms and jargon. Focus on precision and clarity."},
  }};
  if (preset) {
    for (const auto& [name, instruction] : kPresets)
      if (*preset == name) return instruction;
  }
  return "Fix grammar, punctuation, and improve clarity while preserving the original voice.";
}

// Both bounds belong to the lower step: 30 is still minimal, 31 to 70 is balanced, and 71 upwards
// allows restructuring. An absent value counts as 50 and lands in the middle.
std::string_view intensity_instruction(std::optional<std::uint8_t> intensity) {
  const int level = intensity.value_or(50);
  if (level <= 30) return "Make minimal changes. Preserve the original wording and style.";
  if (level <= 70) return "Balance corrections with preserving the original voice.";
  return "Feel free to restructure sentences for maximum clarity and flow.";
}

// Only the bare lower-case codes match; "de-AT" or "DE" falls through to English.
std::string_view language_instruction(const std::optional<std::string>& language) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kLanguages{{
      {"en", "Output in English."},
      {"es", "Output in Spanish."},
      {"fr", "Output in French."},
      {"de", "Output in German."},
      {"pt", "Output in Portuguese."},
      {"it", "Output in Italian."},
      {"ja", "Output in Japanese."},
      {"ko", "Output in Korean."},
      {"zh", "Output in Chinese."},
      {"ar", "Output in Arabic."},
  }};
  if (language) {
    for (const auto& [code, instruction] : kLanguages)
      if (*language == code) return instruction;
  }
  return "Output in English.";
}

std::string vocabulary_instruction(const std::optional<std::string>& vocabulary) {
  if (!vocabulary || vocabulary->empty()) return {};
  return "Keep these terms exactly as written: " + *vocabulary + ".";
}

PolishPrompt build_polish_prompt(const std::string& text, const std::optional<std::string>& preset,
                                 std::optional<std::uint8_t> intensity,
                                 const std::optional<std::string>& language,
                                 const std::optional<std::string>& vocabulary) {
  std::string instructions;
  instructions.append(preset_instruction(preset))
      .append(" ")
      .append(intensity_instruction(intensity))
      .append(" ")
      .append(language_instruction(language));
  // The separating space is added only together with the sentence, so without a vocabulary the
  // instructions end cleanly at the language sentence.
  if (const std::string keep_terms = vocabulary_instruction(vocabulary); !keep_terms.empty())
    instructions.append(" ").append(keep_terms);
  PolishPrompt prompt;
  prompt.system_text = "You are a helpful assistant that improves text. " + instructions;
  // The user's text comes last, after a blank line and a label, which keeps it apart from the
  // instructions.
  prompt.user_text = instructions +
                     " Output ONLY the corrected text. Do not add any explanations or quotes." +
                     "\n\nText: " + text;
  return prompt;
}

}  // namespace sonorix::services
