// The HTTP client, its helper process and the helper's connection pool, against a real local
// server.

#include "services/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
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

bool libcurl_is_mapped(const std::string& maps_file) {
  std::ifstream maps(maps_file);
  for (std::string line; std::getline(maps, line);)
    if (line.find("libcurl") != std::string::npos) return true;
  return false;
}

// The children of this process named `comm` that still run.
std::vector<pid_t> running_children(const std::string& name) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string file = entry.path().filename();
    if (file.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state;
    pid_t parent = 0;
    if (!(stat >> pid >> comm >> state >> parent)) continue;
    if (parent == getpid() && comm == "(" + name + ")" && state != "Z")
      found.push_back(std::stoi(pid));
  }
  return found;
}

std::vector<pid_t> running_helpers() { return running_children("sonorix-http"); }
std::vector<pid_t> running_sleeps() { return running_children("sleep"); }

// Waits for the client's helper to end by itself; no duration is asserted.
bool helper_ends(const HttpClient& client) {
  const auto ended = [&client] { return !client.helper_running() && running_helpers().empty(); };
  for (int i = 0; i < 1000 && !ended(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ended();
}

// libcurl and its TLS libraries live in the helper, never in the application, and the helper
// is gone shortly after the last request.
TEST(HttpClientHelper, RunsTheRequestsAndEndsAfterTheLastOne) {
  GatheringServer server(1);
  HttpClient client(testing::quick_settings());
  EXPECT_FALSE(client.helper_running());
  EXPECT_EQ(post(client, server.url()), "done");
  const std::vector<pid_t> helpers = running_helpers();
  ASSERT_EQ(helpers.size(), 1u);
  EXPECT_TRUE(libcurl_is_mapped("/proc/" + std::to_string(helpers[0]) + "/maps"));
  EXPECT_FALSE(libcurl_is_mapped("/proc/self/maps"));
  EXPECT_TRUE(helper_ends(client));
  // A later request starts a new one.
  EXPECT_EQ(post(client, server.url()), "done");
  EXPECT_TRUE(helper_ends(client));
  EXPECT_FALSE(libcurl_is_mapped("/proc/self/maps"));
}

// A take holds the helper from its recording's start: it starts without a request and stays
// past its linger until released. A client that has sent nothing yet knows no server to prepare
// for and starts none (a take transcribed on this computer needs no helper).
TEST(HttpClientHelper, AHoldStartsTheHelperAndKeepsItUntilReleased) {
  GatheringServer server(1);
  HttpClientSettings settings = testing::quick_settings();
  settings.helper_linger = std::chrono::milliseconds(20);
  HttpClient client(settings);
  client.hold();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(running_helpers().empty());
  client.release();
  ASSERT_EQ(post(client, server.url()), "done");
  ASSERT_TRUE(helper_ends(client));

  client.hold();
  for (int i = 0; i < 1000 && running_helpers().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(running_helpers().size(), 1u);
  const pid_t held = running_helpers()[0];
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(post(client, server.url()), "done");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(running_helpers(), std::vector<pid_t>{held});  // the same helper served it
  client.release();
  EXPECT_TRUE(helper_ends(client));
}

// Every request a server saw: its method, path and the client's port, which tells connections
// apart.
class RecordingServer {
 public:
  struct Seen {
    std::string method;
    std::string path;
    int port;
  };
  std::string url() const { return server_.base_url() + "/echo"; }
  std::vector<Seen> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void record(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    seen_.push_back({request.method, request.path, request.remote_port});
  }

  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  sonorix::testing::LocalHttpServer server_{[this](httplib::Server& server) {
    server.Post("/v1/echo", [this](const httplib::Request& request, httplib::Response& response) {
      record(request);
      response.set_content("done", "text/plain");
    });
    server.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
      record(request);  // a HEAD comes here too
      response.status = 404;
    });
  }};
};

// While the user speaks, the helper opens a connection to the server of the latest request, and
// the take's request goes over it.
TEST(HttpClientHelper, AHoldOpensAConnectionToTheLatestServerAhead) {
  RecordingServer server;
  HttpClientSettings settings = testing::quick_settings();
  settings.helper_linger = std::chrono::milliseconds(20);
  HttpClient client(settings);
  ASSERT_EQ(post(client, server.url()), "done");
  ASSERT_TRUE(helper_ends(client));
  client.hold();
  // The opened connection waits in the helper's pool.
  for (int i = 0; i < 1000 && client.idle_connections(server.url()) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(post(client, server.url()), "done");
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].method, "HEAD");
  EXPECT_EQ(seen[1].path, "/");
  EXPECT_NE(seen[1].port, seen[0].port);  // the first helper's connection went with it
  EXPECT_EQ(seen[2].port, seen[1].port);
  client.release();
  EXPECT_TRUE(helper_ends(client));
}

// A helper that dies mid-transfer fails that transfer as a network error; the next request
// starts a new helper.
TEST(HttpClientHelper, AHelperThatDiesFailsItsTransfersAndIsReplaced) {
  GatheringServer held_back(2);  // answers once two requests are in
  HttpClient client(testing::quick_settings());
  std::expected<std::string, HttpFailure> result;
  std::jthread sender([&] { result = post(client, held_back.url()); });
  for (int i = 0; i < 1000 && held_back.ports().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::vector<pid_t> helpers = running_helpers();
  ASSERT_EQ(helpers.size(), 1u);
  kill(helpers[0], SIGKILL);
  sender.join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().stage, HttpFailureStage::BeforeResponse);
  EXPECT_EQ(result.error().description, "network error: the HTTP helper ended unexpectedly");
  EXPECT_EQ(post(client, held_back.url()), "done");
}

// A helper that does not end when the application closes its side (stuck where it cannot be
// stopped) is killed rather than waited for without end.
TEST(HttpClientHelper, AHelperThatDoesNotEndIsKilled) {
  const std::filesystem::path script =
      std::filesystem::temp_directory_path() / ("stuck-helper-" + std::to_string(getpid()));
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nexec sleep 600\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  HttpClientSettings settings = testing::quick_settings();
  settings.helper_program = script.string();
  {
    auto session = HelperSession::start(settings);
    ASSERT_TRUE(session.has_value()) << session.error();
    for (int i = 0; i < 100 && running_sleeps().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(running_sleeps().size(), 1u);
  }  // waits at most HelperSession::kExitWait, then kills it
  EXPECT_TRUE(running_sleeps().empty());
  std::filesystem::remove(script);
}

// A helper that cannot be started fails the request with the reason, instead of hanging.
TEST(HttpClientHelper, AMissingHelperFailsTheRequest) {
  HttpClientSettings settings = testing::quick_settings();
  settings.helper_program = "/nonexistent/sonorix-http";
  HttpClient client(settings);
  GatheringServer server(1);
  const auto result = post(client, server.url());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().stage, HttpFailureStage::BeforeResponse);
  EXPECT_EQ(result.error().description,
            "network error: cannot start /nonexistent/sonorix-http: No such file or directory");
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
