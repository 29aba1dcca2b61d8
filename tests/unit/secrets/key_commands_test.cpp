#include <gtest/gtest.h>

#include <map>

#include "core/arg_decoder.h"
#include "core/command_catalog.h"
#include "secrets/secrets_commands.h"

namespace sonorix::secrets {
namespace {

using platform::CredentialError;

const std::string kFakeKey = "sk-test-FAKE-0000";

// An in-memory store whose operations can be made to fail.
struct FakeStoreState {
  std::map<std::pair<std::string, std::string>, std::string> secrets;
  std::optional<std::string> open_error;
  std::optional<std::string> read_error, write_error, remove_error;
  int opens = 0;
};

class FakeEntry final : public platform::CredentialEntry {
 public:
  FakeEntry(FakeStoreState& state, std::pair<std::string, std::string> id)
      : state_(state), id_(std::move(id)) {}

  std::expected<std::string, CredentialError> read_secret() override {
    if (state_.read_error) return std::unexpected(CredentialError{{}, *state_.read_error});
    auto it = state_.secrets.find(id_);
    if (it == state_.secrets.end())
      return std::unexpected(CredentialError{CredentialError::Kind::NoEntry, "no entry"});
    return it->second;
  }
  std::expected<void, CredentialError> write_secret(std::string_view secret) override {
    if (state_.write_error) return std::unexpected(CredentialError{{}, *state_.write_error});
    state_.secrets[id_] = std::string(secret);
    return {};
  }
  std::expected<void, CredentialError> remove() override {
    if (state_.remove_error) return std::unexpected(CredentialError{{}, *state_.remove_error});
    if (state_.secrets.erase(id_) == 0)
      return std::unexpected(CredentialError{CredentialError::Kind::NoEntry, "no entry"});
    return {};
  }

 private:
  FakeStoreState& state_;
  std::pair<std::string, std::string> id_;
};

class FakeStore final : public platform::CredentialStore {
 public:
  explicit FakeStore(FakeStoreState& state) : state_(state) {}
  std::expected<std::unique_ptr<platform::CredentialEntry>, std::string> open_entry(
      std::string_view service, std::string_view user) override {
    ++state_.opens;
    if (state_.open_error) return std::unexpected(*state_.open_error);
    return std::make_unique<FakeEntry>(state_, std::pair{std::string(service), std::string(user)});
  }

 private:
  FakeStoreState& state_;
};

class KeyCommandsTest : public ::testing::Test {
 protected:
  KeyCommandsTest() {
    bind_secrets_commands(catalog_, [this] { return std::make_unique<FakeStore>(store_); });
  }

  core::CommandResult call(const std::string& name, Json args = Json::object()) {
    const auto* command = catalog_.find(name);
    auto decoded = core::decode_args(*command, args);
    core::CommandContext context;
    return command->handler(*decoded, context);
  }

  std::optional<std::string> stored(const std::string& user) {
    auto it = store_.secrets.find({"sonorix", user});
    if (it == store_.secrets.end()) return std::nullopt;
    return it->second;
  }

  core::CommandCatalog catalog_;
  FakeStoreState store_;
};

TEST_F(KeyCommandsTest, ProviderKeysLiveUnderTheirOwnUserNames) {
  for (std::string provider : {"groq", "openai", "custom", ""}) {
    const std::string key = " " + kFakeKey + "-" + provider + " ";
    EXPECT_EQ(call("set_provider_api_key", {{"name", provider}, {"key", key}}), Json(nullptr));
    EXPECT_EQ(stored(provider + "_api_key"), key);
    EXPECT_EQ(call("get_provider_api_key", {{"name", provider}}), Json(key));
  }
  EXPECT_EQ(call("get_provider_api_key", {{"name", "never"}}), Json(nullptr));
}

TEST_F(KeyCommandsTest, SingleKeyIsTheOpenAiProviderKey) {
  EXPECT_EQ(call("set_api_key", {{"key", kFakeKey}}), Json(nullptr));
  EXPECT_EQ(call("get_provider_api_key", {{"name", "openai"}}), Json(kFakeKey));
  EXPECT_EQ(call("get_api_key"), Json(kFakeKey));
  EXPECT_EQ(call("delete_api_key"), Json(nullptr));
  EXPECT_EQ(call("get_provider_api_key", {{"name", "openai"}}), Json(nullptr));
  EXPECT_EQ(call("delete_api_key"), core::command_error("no entry"));
}

TEST_F(KeyCommandsTest, EmptyProviderKeyRemovesAndIgnoresTheOutcome) {
  EXPECT_EQ(call("set_provider_api_key", {{"name", "groq"}, {"key", kFakeKey}}), Json(nullptr));
  EXPECT_EQ(call("set_provider_api_key", {{"name", "groq"}, {"key", ""}}), Json(nullptr));
  EXPECT_FALSE(stored("groq_api_key"));
  EXPECT_EQ(call("set_provider_api_key", {{"name", "groq"}, {"key", ""}}), Json(nullptr));
  store_.remove_error = "removal failed";
  EXPECT_EQ(call("set_provider_api_key", {{"name", "groq"}, {"key", ""}}), Json(nullptr));
}

TEST_F(KeyCommandsTest, EmptySingleKeyIsWrittenNotRemoved) {
  EXPECT_EQ(call("set_api_key", {{"key", ""}}), Json(nullptr));
  EXPECT_EQ(stored("openai_api_key"), "");
}

TEST_F(KeyCommandsTest, StoreErrorsPassThroughAndReadFailuresReadAsNull) {
  store_.secrets[{"sonorix", "groq_api_key"}] = kFakeKey;
  store_.read_error = "locked";
  store_.write_error = "Cannot create an item in a locked collection";
  store_.remove_error = "removal failed";
  EXPECT_EQ(call("get_provider_api_key", {{"name", "groq"}}), Json(nullptr));
  EXPECT_EQ(call("get_api_key"), Json(nullptr));
  const auto write_error = core::command_error(*store_.write_error);
  EXPECT_EQ(call("set_provider_api_key", {{"name", "groq"}, {"key", kFakeKey}}), write_error);
  EXPECT_EQ(call("set_api_key", {{"key", kFakeKey}}), write_error);
  EXPECT_EQ(call("delete_api_key"), core::command_error("removal failed"));

  store_.open_error = "The name org.freedesktop.secrets was not provided by any .service files";
  const auto open_error = core::command_error(*store_.open_error);
  EXPECT_EQ(call("get_provider_api_key", {{"name", "groq"}}), open_error);
  EXPECT_EQ(call("set_provider_api_key", {{"name", "groq"}, {"key", ""}}), open_error);
  EXPECT_EQ(call("get_api_key"), open_error);
  EXPECT_EQ(call("set_api_key", {{"key", kFakeKey}}), open_error);
  EXPECT_EQ(call("delete_api_key"), open_error);
}

TEST_F(KeyCommandsTest, EveryCommandOpensItsEntryAnew) {
  call("get_api_key");
  call("get_api_key");
  call("set_provider_api_key", {{"name", "groq"}, {"key", kFakeKey}});
  EXPECT_EQ(store_.opens, 3);
}

}  // namespace
}  // namespace sonorix::secrets
