#include "services/custom_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace sonorix::services {
namespace {

constexpr const char* kKey = "sk-test-FAKE-0000";

struct AddressCase {
  std::string text;
  // The base URL it gives, or empty when it is refused with `refusal`.
  std::string base_url;
  std::string_view refusal = {};
};

class ServerAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddressTest, AcceptsWebAddressesAndSaysWhyNot) {
  const AddressCase& c = GetParam();
  const auto address = parse_server_address(c.text);
  if (c.base_url.empty()) {
    ASSERT_FALSE(address) << c.text;
    EXPECT_EQ(address.error(), c.refusal) << c.text;
  } else {
    ASSERT_TRUE(address) << c.text << ": " << address.error();
    EXPECT_EQ(address->base_url, c.base_url);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ServerAddressTest,
    ::testing::Values(
        AddressCase{"http://localhost:11434/v1", "http://localhost:11434/v1"},
        AddressCase{"https://speech.example.org/v1/", "https://speech.example.org/v1"},
        AddressCase{"HTTP://192.168.1.20:8080", "HTTP://192.168.1.20:8080"},
        AddressCase{"http://[::1]:9000/v1", "http://[::1]:9000/v1"},
        AddressCase{"http://my_box.lan:65535/api/v1//", "http://my_box.lan:65535/api/v1"},
        AddressCase{"", "", kNotAServerAddress},
        AddressCase{"localhost:11434/v1", "", kNotAServerAddress},
        AddressCase{"ftp://localhost/v1", "", kNotAServerAddress},
        AddressCase{"file:///etc/passwd", "", kNotAServerAddress},
        AddressCase{"http://", "", kNotAServerAddress},
        AddressCase{"http:///v1", "", kNotAServerAddress},
        AddressCase{"http://local host/v1", "", kNotAServerAddress},
        AddressCase{" http://localhost/v1", "", kNotAServerAddress},
        AddressCase{"http://localhost/v1\n", "", kNotAServerAddress},
        AddressCase{"http://localhost:0/v1", "", kNotAServerAddress},
        AddressCase{"http://localhost:65536/v1", "", kNotAServerAddress},
        AddressCase{"http://localhost:80a/v1", "", kNotAServerAddress},
        AddressCase{"http://localhost:/v1", "", kNotAServerAddress},
        AddressCase{"http://[::1/v1", "", kNotAServerAddress},
        AddressCase{"http://localhost/v1?key=1", "", kNotAServerAddress},
        AddressCase{"http://localhost/v1#top", "", kNotAServerAddress},
        AddressCase{"http://user:secret@speech.lan/v1", "", kAddressHoldsCredentials},
        AddressCase{"https://token@speech.lan/v1", "", kAddressHoldsCredentials},
        AddressCase{"http://a.lan/" + std::string(kMaxServerAddressLength, 'v'), "",
                    kAddressTooLong}));

TEST(ServerAddressTest, TheLongestAcceptedAddressIsTheLimit) {
  const std::string prefix = "http://a.lan/";
  const std::string at_limit = prefix + std::string(kMaxServerAddressLength - prefix.size(), 'v');
  EXPECT_TRUE(parse_server_address(at_limit));
  EXPECT_EQ(parse_server_address(at_limit + "v").error(), kAddressTooLong);
}

struct KeyCase {
  std::string url;
  std::string api_key;
  std::optional<std::string> allowed_for;
  // Whether the call goes ahead (to `url` without trailing slash).
  bool sent;
};

class KeyOverPlainHttpTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyOverPlainHttpTest, AKeyLeavesUnencryptedOnlyForThisMachineOrWithLeave) {
  const KeyCase& c = GetParam();
  const auto call = setup_for_call(ProviderSetup{}, "custom", c.api_key,
                                   {.url = c.url, .plain_key_allowed_for = c.allowed_for});
  if (c.sent) {
    ASSERT_TRUE(call) << c.url << ": " << call.error();
    EXPECT_EQ(call->endpoints.local + "/", c.url);
  } else {
    ASSERT_FALSE(call) << c.url;
    EXPECT_EQ(call.error(), kKeyWouldTravelUnencrypted);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyOverPlainHttpTest,
    ::testing::Values(
        KeyCase{"http://localhost:8080/v1/", kKey, std::nullopt, true},
        KeyCase{"http://LOCALHOST:8080/v1/", kKey, std::nullopt, true},
        KeyCase{"http://127.0.0.1:8080/v1/", kKey, std::nullopt, true},
        KeyCase{"http://[::1]:8080/v1/", kKey, std::nullopt, true},
        KeyCase{"https://speech.example.org/v1/", kKey, std::nullopt, true},
        KeyCase{"http://speech.lan:8080/v1/", "", std::nullopt, true},
        KeyCase{"http://speech.lan:8080/v1/", kKey, std::nullopt, false},
        KeyCase{"http://127.0.0.2:8080/v1/", kKey, std::nullopt, false},
        KeyCase{"http://localhost.example.org/v1/", kKey, std::nullopt, false},
        KeyCase{"http://speech.lan:8080/v1/", kKey, "http://speech.lan:8080/v1/", true},
        // Leave given for one address does not carry over to another.
        KeyCase{"http://speech.lan:8080/v1/", kKey, "http://other.lan:8080/v1/", false},
        KeyCase{"http://speech.lan:8080/v1/", " ", std::nullopt, false}));

TEST(CustomServerCallTest, OnlyTheCustomRowMovesAndTakesThePolishModel) {
  // No request is sent here: no HTTP client is made.
  ProviderSetup base;
  base.client = [] { return std::shared_ptr<HttpClient>(); };
  const CustomServerArgs custom{.url = "http://speech.lan:8080/v1", .polish_model = "qwen2.5"};
  for (const char* other : {"groq", "openai", "anything"}) {
    const auto call = setup_for_call(base, std::string(other), kKey, custom);
    ASSERT_TRUE(call) << other;
    EXPECT_EQ(call->endpoints.local, base.endpoints.local);
    EXPECT_EQ(resolve_provider(*call, std::string(other), kKey, std::nullopt).base_url,
              resolve_provider(base, std::string(other), kKey, std::nullopt).base_url);
  }
  const auto moved = setup_for_call(base, std::string("Custom"), "", custom);
  ASSERT_TRUE(moved);
  const ProviderConfig config = resolve_provider(*moved, std::string("custom"), "", std::nullopt);
  EXPECT_EQ(config.base_url, "http://speech.lan:8080/v1");
  EXPECT_EQ(config.chat_model, "qwen2.5");
  EXPECT_EQ(config.stt_model, "whisper");

  // No address and no model: the compiled-in local server and its chat model.
  const auto plain = setup_for_call(base, std::string("custom"), kKey, {.polish_model = ""});
  ASSERT_TRUE(plain);
  const ProviderConfig defaults = resolve_provider(*plain, std::string("custom"), kKey, "whisper");
  EXPECT_EQ(defaults.base_url, "http://localhost:11434/v1");
  EXPECT_EQ(defaults.chat_model, "llama3");

  // A wrong address is refused whatever the key.
  EXPECT_EQ(setup_for_call(base, std::string("custom"), "", {.url = "localhost:11434"}).error(),
            kNotAServerAddress);
}

}  // namespace
}  // namespace sonorix::services
