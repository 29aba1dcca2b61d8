/*
 * Checks the wording that the polishing step sends to a chat model, from single instructions up to
 * the finished pair of messages. The first three tests walk tables for preset, intensity and
 * language, fallbacks included. The later ones call build_polish_prompt and check how those
 * sentences are joined, where the vocabulary sentence goes and that the user's text arrives
 * unaltered.
 */
#include "services/polish_prompt.h"

#include <gtest/gtest.h>

namespace sonorix::services {
namespace {

// Expected for a preset that is absent, empty or not matched exactly.
constexpr const char* kGrammar =
    "Fix grammar, punctuation, and improve clarity while preserving the original voice.";
constexpr const char* kMinimal = "Make minimal changes. Preserve the original wording and style.";
// Serves both the middle intensity range and an absent intensity.
constexpr const char* kBalance = "Balance corrections with preserving the original voice.";
constexpr const char* kRestructure =
    "Feel free to restructure sentences for maximum clarity and flow.";

// Names match by exact case: "Casual" has its own instruction, while "casual" falls back to the
// grammar one.
TEST(PolishPrompt, PresetTable) {
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"Professional",
       "Rewrite in a formal, professional tone suitable for business communication."},
      {"Casual", "Rewrite in a casual, conversational tone. Keep it natural and friendly."},
      {"Technical", "Preserve technical terms and jargon. Focus on precision and clarity."},
      {"casual", kGrammar},
      {"Default (Balanced)", kGrammar},
      {"", kGrammar},
      {std::nullopt, kGrammar},
  };
  for (const auto& [preset, expected] : cases)
    EXPECT_EQ(preset_instruction(preset), expected) << preset.value_or("<absent>");
}

// Both sides of each boundary are listed: 0 to 30 is minimal, 31 to 70 balanced, 71 and up
// restructuring. 255 is the largest value the type holds, so nothing above 100 is rejected.
TEST(PolishPrompt, IntensityTable) {
  const std::pair<std::optional<std::uint8_t>, const char*> cases[] = {
      {0, kMinimal},      {30, kMinimal},      {31, kBalance},           {70, kBalance},
      {71, kRestructure}, {255, kRestructure}, {std::nullopt, kBalance},
  };
  for (const auto& [intensity, expected] : cases)
    EXPECT_EQ(intensity_instruction(intensity), expected) << intensity.value_or(-1);
}

// Only the exact lower-case code selects a language. "FR" therefore gives English and not French,
// just as a regional code, an empty string or no value does.
TEST(PolishPrompt, LanguageTable) {
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"en", "Output in English."},         {"es", "Output in Spanish."},
      {"fr", "Output in French."},          {"de", "Output in German."},
      {"pt", "Output in Portuguese."},      {"it", "Output in Italian."},
      {"ja", "Output in Japanese."},        {"ko", "Output in Korean."},
      {"zh", "Output in Chinese."},         {"ar", "Output in Arabic."},
      {"en-US", "Output in English."},      {"EN", "Output in English."},
      {"FR", "Output in English."},         {"", "Output in English."},
      {std::nullopt, "Output in English."},
  };
  for (const auto& [language, expected] : cases)
    EXPECT_EQ(language_instruction(language), expected) << language.value_or("<absent>");
}

TEST(PolishPrompt, JoinsTheInstructionsIntoBothMessages) {
  // Intensity 20 lies in the 0 to 30 range, which is why the minimal-changes sentence is expected
  // below.
  const PolishPrompt prompt = build_polish_prompt("hi", "Casual", 20, "fr");
  // Preset, intensity and language follow in this order, separated by single spaces. The system
  // message ends with them and the user message starts with them.
  const std::string instructions =
      "Rewrite in a casual, conversational tone. Keep it natural and friendly. "
      "Make minimal changes. Preserve the original wording and style. Output in French.";
  EXPECT_EQ(prompt.system_text, "You are a helpful assistant that improves text. " + instructions);
  EXPECT_EQ(prompt.user_text,
            instructions +
                " Output ONLY the corrected text. Do not add any explanations or quotes.\n\n"
                "Text: hi");
}

TEST(PolishPrompt, AsksToKeepTheVocabularyOnlyWhenThereIsOne) {
  // Reference without a vocabulary; an empty vocabulary must give exactly the same message, with
  // no dangling "Keep these terms" sentence.
  const std::string plain = build_polish_prompt("hi", std::nullopt, std::nullopt, "en").user_text;
  for (const std::optional<std::string>& none :
       {std::optional<std::string>(), std::optional<std::string>("")})
    EXPECT_EQ(build_polish_prompt("hi", std::nullopt, std::nullopt, "en", none).user_text, plain);

  const PolishPrompt prompt =
      build_polish_prompt("hi", std::nullopt, std::nullopt, "en", "Sonorix, kubectl, Nguyễn");
  // The vocabulary sentence directly follows the language sentence and adds its own full stop
  // after the list.
  const std::string keep =
      "Output in English. Keep these terms exactly as written: Sonorix, kubectl, Nguyễn.";
  EXPECT_TRUE(prompt.system_text.ends_with(keep));
  // Cutting the reference at the language sentence leaves the preset and intensity part, which a
  // vocabulary must not change.
  EXPECT_TRUE(prompt.user_text.starts_with(plain.substr(0, plain.find("Output in English."))));
  EXPECT_NE(prompt.user_text.find(keep + " Output ONLY the corrected text."), std::string::npos);
}

TEST(PolishPrompt, InsertsTheTextUnchanged) {
  // Quotes, a backslash, mixed line endings and trailing spaces would each reveal escaping or
  // trimming; the empty text must still leave the "Text: " label.
  for (const std::string& text : {std::string(), std::string("say \"hi\"\nthen\r\n\\bye  ")}) {
    const PolishPrompt prompt = build_polish_prompt(text, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(prompt.user_text.ends_with("\n\nText: " + text));
    // The text belongs in the user message alone. An empty string is found in any string, so for
    // the empty text the label is searched for instead.
    EXPECT_EQ(prompt.system_text.find(text.empty() ? "Text: " : text), std::string::npos);
  }
}

}  // namespace
}  // namespace sonorix::services
