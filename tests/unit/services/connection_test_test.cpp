// The key check against the provider's model listing, with a real local server that sends no
// CORS headers and refuses OPTIONS, as most local servers do.
#include "services/connection_test.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "services_fixtures.h"
#include "support/http_test_server.h"

namespace sonorix::services {
namespace {

using testing::local_setup;

constexpr const char* kLocalKey = "local-FAKE-0000";

TEST(ListingUrl, ACustomServerKeyNeverLeavesIt) {
  const ProviderEndpoints endpoints{"https://groq.test/openai/v1", "https://openai.test/v1",
                                    "http://localhost:11434/v1"};
  const std::vector<std::tuple<const char*, const char*, const char*>> cases{
      {"groq", "gsk_FAKE", "https://groq.test/openai/v1/models"},
      {"openai", "gsk_FAKE", "https://groq.test/openai/v1/models"},
      {"groq", "sk-FAKE", "https://openai.test/v1/models"},
      {"openai", "other-FAKE", "https://openai.test/v1/models"},
      {"custom", "sk-FAKE", "http://localhost:11434/v1/models"},
      {"custom", "gsk_FAKE", "http://localhost:11434/v1/models"},
      {"Custom", "", "http://localhost:11434/v1/models"},
  };
  for (const auto& [provider, key, url] : cases)
    EXPECT_EQ(listing_url(endpoints, provider, key), url) << provider << " " << key;
}

// A local server: /v1/models answers by the key unless it has no listing at all.
class ListingServer {
 public:
  explicit ListingServer(bool has_listing) : has_listing_(has_listing) {}
  std::string base_url() const { return server_.base_url(); }
  std::vector<std::string> methods() const {
    std::lock_guard lock(mutex_);
    return methods_;
  }

 private:
  void handle(const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(mutex_);
      methods_.push_back(request.method);
    }
    if (!has_listing_) {
      response.status = 404;
      return;
    }
    if (request.get_header_value("Authorization") == std::string("Bearer ") + kLocalKey) {
      response.set_content(R"({"data":[{"id":"whisper"}]})", "application/json");
      return;
    }
    response.status = 401;
    response.set_content(
        R"({"error":"invalid key )" + request.get_header_value("Authorization") + R"("})",
        "application/json");
  }

  const bool has_listing_;
  mutable std::mutex mutex_;
  std::vector<std::string> methods_;
  sonorix::testing::LocalHttpServer server_{[this](httplib::Server& server) {
    server.Get("/v1/models", [this](const httplib::Request& request, httplib::Response& response) {
      handle(request, response);
    });
    server.Options("/v1/models", [](const httplib::Request&, httplib::Response& response) {
      response.status = 501;
    });
  }};
};

TEST(ConnectionTest, AcceptsTheKeyTheServerAcceptsWithoutAnyPreflight) {
  ListingServer server(true);
  const auto verdict = test_connection(local_setup(server.base_url()), "custom", kLocalKey);
  EXPECT_EQ(verdict.outcome, ConnectionOutcome::Success);
  EXPECT_EQ(server.methods(), std::vector<std::string>{"GET"});
}

TEST(ConnectionTest, ARefusedKeyIsRejectedWithTheReplyButNotTheKey) {
  ListingServer server(true);
  const std::string wrong_key = "sk-test-FAKE-wrong";
  const auto verdict = test_connection(local_setup(server.base_url()), "custom", wrong_key);
  EXPECT_EQ(verdict.outcome, ConnectionOutcome::Rejected);
  EXPECT_EQ(verdict.detail, R"({"error":"invalid key Bearer [key]"})");
}

TEST(ListingNamesModel, LooksTheModelUpAmongTheListedIdsOnly) {
  const std::vector<std::tuple<const char*, const char*, std::optional<bool>>> cases{
      {R"({"object":"list","data":[{"id":"whisper-1"},{"id":"gpt-4o-transcribe"}]})", "whisper-1",
       true},
      {R"({"data":[{"id":"whisper-large-v3-turbo"}]})", "whisper-large-v3", false},
      {R"({"data":[{"id":"Whisper-1"}]})", "whisper-1", false},
      {R"({"data":[]})", "whisper-1", false},
      {R"({"data":[{"owned_by":"whisper-1"},"whisper-1",{"id":1}]})", "whisper-1", false},
      {R"({"models":[{"id":"whisper-1"}]})", "whisper-1", std::nullopt},
      {R"({"data":{"id":"whisper-1"}})", "whisper-1", std::nullopt},
      {"ok", "whisper-1", std::nullopt},
      {"", "whisper-1", std::nullopt},
  };
  for (const auto& [body, model, listed] : cases)
    EXPECT_EQ(listing_names_model(body, model), listed) << body << " " << model;
}

TEST(ConnectionTest, AnAcceptedKeyReportsWhetherTheListingNamesTheModel) {
  ListingServer server(true);
  const auto setup = local_setup(server.base_url());
  EXPECT_EQ(test_connection(setup, "custom", kLocalKey, "whisper").model_listed, true);
  const auto missing = test_connection(setup, "custom", kLocalKey, "whisper-large-v3");
  EXPECT_EQ(missing.outcome, ConnectionOutcome::Success);
  EXPECT_EQ(missing.model_listed, false);
  EXPECT_EQ(test_connection(setup, "custom", kLocalKey).model_listed, std::nullopt);
  // A refused key says nothing about the model.
  EXPECT_EQ(test_connection(setup, "custom", "sk-test-FAKE-wrong", "whisper").model_listed,
            std::nullopt);
}

TEST(ConnectionTest, ACustomServerWithoutAListingCountsAsReachable) {
  ListingServer server(false);
  EXPECT_EQ(test_connection(local_setup(server.base_url()), "custom", kLocalKey).outcome,
            ConnectionOutcome::Reachable);
  // A provider's listing that is missing is a failure, not a pass.
  EXPECT_EQ(test_connection(local_setup(server.base_url()), "groq", "gsk_FAKE").outcome,
            ConnectionOutcome::Rejected);
}

TEST(ConnectionTest, NoServerIsUnreachable) {
  int port = 0;
  {
    ListingServer gone(true);
    port = std::stoi(gone.base_url().substr(gone.base_url().rfind(':') + 1));
  }
  const auto verdict = test_connection(
      local_setup("http://127.0.0.1:" + std::to_string(port) + "/v1"), "custom", kLocalKey);
  EXPECT_EQ(verdict.outcome, ConnectionOutcome::Unreachable);
  EXPECT_FALSE(verdict.detail.empty());
}

}  // namespace
}  // namespace sonorix::services
