/*
 * Checks how a provider name and an optional speech model turn into the configuration used for
 * requests. A parameterised test runs resolve_provider over a table of names and compares the
 * address, both models, the key and the client. Two plain tests then cover keys with unusual
 * characters and the client that all configurations share.
 */
#include "services/provider_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sonorix::services {
namespace {

constexpr const char* kGroq = "https://api.groq.com/openai/v1";
constexpr const char* kOpenAi = "https://api.openai.com/v1";
constexpr const char* kLocal = "http://localhost:11434/v1";

// One row of inputs and expected results. The speech model keeps absent and empty apart: absent
// takes the provider's default, while an empty string is passed on as the model name.
struct ProviderCase {
  std::optional<std::string> provider;
  std::optional<std::string> stt_model;
  const char* base_url;
  const char* expected_stt_model;
  // The caller has no say in this one; it follows from the provider alone.
  const char* chat_model;
};

class ProviderTableTest : public ::testing::TestWithParam<ProviderCase> {};

TEST_P(ProviderTableTest, ResolvesTheRowAndModels) {
  const ProviderCase& c = GetParam();
  const ProviderConfig config = resolve_provider(c.provider, "sk-test-FAKE-0000", c.stt_model);
  EXPECT_EQ(config.base_url, c.base_url);
  EXPECT_EQ(config.stt_model, c.expected_stt_model);
  EXPECT_EQ(config.chat_model, c.chat_model);
  EXPECT_EQ(config.api_key, "sk-test-FAKE-0000");
  // Only presence is checked here; that the client is the same for each provider is tested
  // separately below.
  EXPECT_NE(config.client, nullptr);
}

// Names are compared after lower-casing but without trimming, so "OPENAI" matches and " openai"
// does not. Whatever matches no row, including an absent or empty name, resolves to Groq. "custom"
// and "ollama" lead to the same local row.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ProviderTableTest,
    ::testing::Values(
        ProviderCase{std::nullopt, std::nullopt, kGroq, "whisper-large-v3-turbo",
                     "llama-3.1-8b-instant"},
        ProviderCase{"groq", "whisper-large-v3", kGroq, "whisper-large-v3", "llama-3.1-8b-instant"},
        ProviderCase{"openai", std::nullopt, kOpenAi, "whisper-1", "gpt-4o-mini"},
        ProviderCase{"OpenAI", std::nullopt, kOpenAi, "whisper-1", "gpt-4o-mini"},
        ProviderCase{"OPENAI", std::nullopt, kOpenAi, "whisper-1", "gpt-4o-mini"},
        ProviderCase{"openai", "", kOpenAi, "", "gpt-4o-mini"},
        ProviderCase{"custom", std::nullopt, kLocal, "whisper", "llama3"},
        ProviderCase{"Custom", "my-model", kLocal, "my-model", "llama3"},
        ProviderCase{"Ollama", std::nullopt, kLocal, "whisper", "llama3"},
        ProviderCase{"", std::nullopt, kGroq, "whisper-large-v3-turbo", "llama-3.1-8b-instant"},
        ProviderCase{" openai", std::nullopt, kGroq, "whisper-large-v3-turbo",
                     "llama-3.1-8b-instant"},
        ProviderCase{"anthropic", std::nullopt, kGroq, "whisper-large-v3-turbo",
                     "llama-3.1-8b-instant"},
        // Full lower-casing: the dotted capital I becomes "i" plus a combining dot, so this
        // is not "openai"; fullwidth letters stay fullwidth.
        ProviderCase{"OPENA\u0130", std::nullopt, kGroq, "whisper-large-v3-turbo",
                     "llama-3.1-8b-instant"},
        ProviderCase{"\uFF2F\uFF30\uFF25\uFF2E\uFF21\uFF29", std::nullopt, kGroq,
                     "whisper-large-v3-turbo", "llama-3.1-8b-instant"}));

TEST(ProviderTable, KeyIsTakenOverUnchanged) {
  // Empty, space-padded and tab-holding keys must come back byte for byte, without trimming or
  // rejection at this stage.
  for (const std::string key : {"", " sk-test-FAKE-0000 ", "sk-test-\tFAKE"}) {
    EXPECT_EQ(resolve_provider("groq", key, std::nullopt).api_key, key);
  }
}

// The comparison is by pointer: two providers must yield the very same client object, and so must
// repeated calls of shared_http_client().
TEST(ProviderTable, EveryResolutionSharesTheOneClient) {
  EXPECT_EQ(resolve_provider("groq", "k", std::nullopt).client,
            resolve_provider("custom", "k", std::nullopt).client);
  EXPECT_EQ(shared_http_client(), shared_http_client());
}

}  // namespace
}  // namespace sonorix::services
