// The shared client's connection pool against a real local server.

#include "services/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "services_fixtures.h"
#include "support/http_test_server.h"

namespace sonorix::services {
namespace {

// Holds every request until `expected` of them are in flight together.
class GatheringServer {
 public:
  explicit GatheringServer(int expected) : expected_(expected) {}
  std::string url() const { return server_.base_url() + "/echo"; }
  std::set<int> ports() const {
    std::lock_guard lock(mutex_);
    return ports_;
  }

 private:
  void handle(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    ports_.insert(request.remote_port);
    ++arrived_;
    gathered_.notify_all();
    gathered_.wait_for(lock, std::chrono::seconds(10), [this] { return arrived_ >= expected_; });
    response.set_content("done", "text/plain");
  }

  const int expected_;
  mutable std::mutex mutex_;
  std::condition_variable gathered_;
  int arrived_ = 0;
  std::set<int> ports_;
  sonorix::testing::LocalHttpServer server_{[this](httplib::Server& server) {
    server.Post("/v1/echo", [this](const httplib::Request& request, httplib::Response& response) {
      handle(request, response);
    });
  }};
};

std::expected<std::string, HttpFailure> post(HttpClient& client, const std::string& url) {
  std::string body;
  auto sent = client.post({url, "Bearer sk-test-FAKE-0000", {}, "{}", "application/json"},
                          {nullptr, [&body](std::string_view chunk) {
                             body.append(chunk);
                             return true;
                           }});
  if (!sent) return std::unexpected(sent.error());
  return body;
}

bool libcurl_is_mapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("libcurl") != std::string::npos) return true;
  return false;
}

// libcurl and its TLS libraries are loaded by the first client, not when the app starts.
TEST(HttpClientPool, LibcurlIsLoadedWhenTheFirstClientIsMade) {
  EXPECT_FALSE(libcurl_is_mapped());
  GatheringServer server(1);
  HttpClient client(testing::quick_settings());
  EXPECT_TRUE(libcurl_is_mapped());
  EXPECT_EQ(post(client, server.url()), "done");
}

TEST(HttpClientPool, KeepsAtMostTwoIdleConnectionsPerHost) {
  GatheringServer server(3);
  HttpClient client(testing::quick_settings());
  std::vector<std::jthread> senders;
  for (int i = 0; i < 3; ++i)
    senders.emplace_back([&] { EXPECT_EQ(post(client, server.url()), "done"); });
  senders.clear();
  EXPECT_EQ(server.ports().size(), 3u);
  EXPECT_EQ(client.idle_connections(server.url()), 2u);
}

TEST(HttpClientPool, ClosesConnectionsThatStayIdleForTheirLifetime) {
  GatheringServer server(1);
  HttpClientSettings settings = testing::quick_settings();
  settings.idle_lifetime = std::chrono::milliseconds(50);
  HttpClient client(settings);
  ASSERT_EQ(post(client, server.url()), "done");
  // Waits for the pool's own closer; no duration is asserted.
  for (int i = 0; i < 1000 && client.idle_connections(server.url()) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(client.idle_connections(server.url()), 0u);
  ASSERT_EQ(post(client, server.url()), "done");
  EXPECT_EQ(server.ports().size(), 2u);  // the second request needed a new connection
}

TEST(HttpClientPool, HeaderValuesWithControlCharactersAreRefused) {
  for (const std::string& value :
       std::vector<std::string>{"a\nb", "a\rb", std::string("a\0b", 3), "a\x1f", "a\x7f"})
    EXPECT_FALSE(is_valid_header_value(value));
  for (const std::string value : {"", "Bearer sk-test-FAKE-0000", "a\tb", "caf\xc3\xa9"})
    EXPECT_TRUE(is_valid_header_value(value));
}

}  // namespace
}  // namespace sonorix::services
