// The small decisions of the engine: which model names are accepted, and what reaches
// whisper_full.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "local_engine/full_params.h"
#include "local_engine/model_path.h"

namespace sonorix::local_engine {
namespace {

struct NameCase {
  std::string name;
  bool accepted;
};

// Takes its cases from the Names list; each becomes a test of its own.
class ModelPath : public testing::TestWithParam<NameCase> {};

TEST_P(ModelPath, TakesOnlyABareFileName) {
  const auto path = model_path("/models", GetParam().name);
  EXPECT_EQ(path.has_value(), GetParam().accepted) << GetParam().name;
  // An accepted name is joined to the folder unchanged. Every refusal gives the same sentence,
  // whatever the reason.
  if (path) {
    EXPECT_EQ(*path, std::filesystem::path("/models") / GetParam().name);
  } else {
    EXPECT_EQ(path.error(), "The model must be a file name in the models folder.");
  }
}

// Dots inside a name are fine (a..b.bin), but a leading dot is refused, which covers ".", ".." and
// hidden files. Both kinds of slash and a line break are refused as well, while spaces and
// parentheses pass.
INSTANTIATE_TEST_SUITE_P(
    Names, ModelPath,
    testing::Values(NameCase{"ggml-base.en.bin", true}, NameCase{"my model (v2).bin", true},
                    NameCase{"", false}, NameCase{".", false}, NameCase{"..", false},
                    NameCase{"../ggml.bin", false}, NameCase{"a..b.bin", true},
                    NameCase{".hidden.bin", false}, NameCase{"sub/ggml.bin", false},
                    NameCase{"/etc/passwd", false}, NameCase{"back\\slash.bin", false},
                    NameCase{std::string("line\nbreak.bin"), false}));

// What the caller asked for, and the text whisper should be given for it.
struct LanguageCase {
  std::optional<std::string> asked;
  const char* given;
};

class FullParamsLanguage : public testing::TestWithParam<LanguageCase> {};

// No language, an empty one and "auto" all become "auto"; a named language passes through as it
// is.
TEST_P(FullParamsLanguage, DetectsUnlessOneIsNamed) {
  const RunOptions options{.language = GetParam().asked, .prompt = std::nullopt, .threads = 2};
  const whisper_full_params params = full_params_for(options);
  EXPECT_STREQ(params.language, GetParam().given);
  EXPECT_FALSE(params.detect_language);  // only detect, never stop after it
}

INSTANTIATE_TEST_SUITE_P(Languages, FullParamsLanguage,
                         testing::Values(LanguageCase{std::nullopt, "auto"},
                                         LanguageCase{"", "auto"}, LanguageCase{"auto", "auto"},
                                         LanguageCase{"de", "de"}, LanguageCase{"en", "en"}));

TEST(FullParams, PassTheVocabularyThreadsAndADictationsSettings) {
  const RunOptions options{.language = "fr", .prompt = "Sonorix, WebKitGTK", .threads = 6};
  const whisper_full_params params = full_params_for(options);
  EXPECT_STREQ(params.initial_prompt, "Sonorix, WebKitGTK");
  // Comparing the pointers, not the text, shows that the parameters borrow the prompt from the
  // options. The options must therefore outlive the parameters.
  EXPECT_EQ(params.initial_prompt, options.prompt->c_str());  // no copy to dangle
  EXPECT_EQ(params.n_threads, 6);
  EXPECT_TRUE(params.no_timestamps);
  EXPECT_TRUE(params.no_context);
  EXPECT_FALSE(params.translate);
  EXPECT_FALSE(params.print_progress);
  EXPECT_FALSE(params.print_realtime);
  // An increment of zero turns off whisper's fallback, which would otherwise decode a poor result
  // again at higher temperatures.
  EXPECT_EQ(params.temperature_inc, 0.0f);
  EXPECT_EQ(params.strategy, WHISPER_SAMPLING_GREEDY);
  EXPECT_FALSE(params.vad);
}

// A missing prompt and an empty one both have to end as a null pointer, not as a pointer to an
// empty text.
TEST(FullParams, AnEmptyVocabularyIsNoPrompt) {
  for (const std::optional<std::string>& prompt :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    const RunOptions options{.language = std::nullopt, .prompt = prompt, .threads = 1};
    EXPECT_EQ(full_params_for(options).initial_prompt, nullptr);
  }
}

TEST(FullParams, TheNoSpeechThresholdIsWhispersDefault) {
  // The first check pins the number itself, the second that full_params_for leaves it in place. If
  // a new whisper version changes its default, the first one fails and shows it.
  EXPECT_FLOAT_EQ(default_no_speech_threshold(), 0.6f);
  const RunOptions options{.language = std::nullopt, .prompt = std::nullopt, .threads = 1};
  EXPECT_FLOAT_EQ(full_params_for(options).no_speech_thold, default_no_speech_threshold());
}

}  // namespace
}  // namespace sonorix::local_engine
