#include "logging/redaction.h"

#include <gtest/gtest.h>

namespace sonorix::logging {
namespace {

TEST(Redaction, HidesTheGivenSecretsAndEveryKeyLookingWord) {
  struct Case {
    std::string text;
    std::vector<std::string_view> secrets;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing secret here", {}, "nothing secret here"},
      // A secret is hidden wherever it stands, also inside a word.
      {"key=abcd1234;again abcd1234", {"abcd1234"}, "key=[hidden];again [hidden]"},
      // Secrets shorter than four characters would hide ordinary words: left alone.
      {"a b c", {"a"}, "a b c"},
      // Keys of the providers, known or not, also masked ones as OpenAI echoes them.
      {"Incorrect API key provided: sk-test-****0000.",
       {},
       "Incorrect API key provided: [hidden]."},
      {"Invalid API Key gsk_ABCDEFGHIJKLMNOP", {}, "Invalid API Key [hidden]"},
      {"xai-1234567890 and sk_live_1234", {}, "[hidden] and [hidden]"},
      {"Authorization: Bearer whatever-token-1", {}, "Authorization: Bearer [hidden]"},
      // Words that only begin like a key stay.
      {"sk- skill sk-ab", {}, "sk- skill sk-ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(redact(c.text, c.secrets), c.expected) << c.text;
}

}  // namespace
}  // namespace sonorix::logging
