// One running copy per user: the lock file and the socket in a private folder.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/unix_single_instance.h"

namespace sonorix::platform::linux_unix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kApp = "com.sonorix.test";

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonorix-instance-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A later start, on its own thread, while this one runs the main loop.
  InstanceOutcome second_start() {
    auto later = std::async(std::launch::async, [this] { return claim_in(dir_, kApp); });
    while (later.wait_for(10ms) != std::future_status::ready)
      g_main_context_iteration(nullptr, FALSE);
    return later.get();
  }

  // A control request from another thread, while this one runs the main loop.
  std::expected<void, std::string> send(std::string_view request) {
    auto sent = std::async(std::launch::async,
                           [this, request] { return send_request_in(dir_, kApp, request); });
    while (sent.wait_for(10ms) != std::future_status::ready)
      g_main_context_iteration(nullptr, FALSE);
    return sent.get();
  }

  fs::path dir_;
};

TEST_F(SingleInstanceTest, ALaterStartReachesTheRunningCopyAndDoesNotClaim) {
  auto first = claim_in(dir_, kApp);
  ASSERT_TRUE(first.claim) << first.problem;
  int requests = 0;
  first.claim->on_second_start([&] { ++requests; });

  for (int start = 1; start <= 2; ++start) {
    auto later = second_start();
    EXPECT_FALSE(later.claim);
    EXPECT_TRUE(later.another_runs);
    EXPECT_EQ(later.problem, "");
    EXPECT_EQ(requests, start);
  }
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "com.sonorix.test.sock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u) << "the socket is the user's alone";

  // Once the first copy ends, the next start becomes the running copy.
  first.claim.reset();
  EXPECT_FALSE(fs::exists(dir_ / "com.sonorix.test.sock"));
  auto next = claim_in(dir_, kApp);
  EXPECT_TRUE(next.claim) << next.problem;
}

TEST_F(SingleInstanceTest, RequestsBeforeTheHandlerIsSetAreHandedToIt) {
  auto first = claim_in(dir_, kApp);
  ASSERT_TRUE(first.claim);
  EXPECT_TRUE(second_start().another_runs);
  int requests = 0;
  first.claim->on_second_start([&] { ++requests; });
  EXPECT_EQ(requests, 1);
}

TEST_F(SingleInstanceTest, ASocketLeftByACopyThatCrashedIsReplaced) {
  // A bound socket nobody listens on, as a killed copy leaves it.
  const fs::path stale = dir_ / "com.sonorix.test.sock";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, stale.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  close(fd);

  auto first = claim_in(dir_, kApp);
  ASSERT_TRUE(first.claim) << first.problem;
  int requests = 0;
  first.claim->on_second_start([&] { ++requests; });
  EXPECT_TRUE(second_start().another_runs);
  EXPECT_EQ(requests, 1);
}

TEST_F(SingleInstanceTest, ControlRequestsReachTheRunningCopyWhichSaysWhetherItTookThem) {
  EXPECT_EQ(send("press"), std::unexpected(std::string("no copy is running")));

  auto first = claim_in(dir_, kApp);
  ASSERT_TRUE(first.claim) << first.problem;
  // Accepted before the handler is set, handed over in order once it is.
  EXPECT_EQ(send("press"), (std::expected<void, std::string>{}));
  EXPECT_EQ(send("release"), (std::expected<void, std::string>{}));
  std::vector<std::string> heard;
  int forwards = 0;
  first.claim->on_second_start([&] { ++forwards; });
  first.claim->on_request([&](std::string_view request) {
    heard.emplace_back(request);
    return request != "paste";
  });
  EXPECT_EQ(heard, (std::vector<std::string>{"press", "release"}));

  EXPECT_EQ(send("toggle"), (std::expected<void, std::string>{}));
  EXPECT_EQ(send("paste"), std::unexpected(std::string("the running copy refused the request")));
  EXPECT_EQ(heard, (std::vector<std::string>{"press", "release", "toggle", "paste"}));
  EXPECT_EQ(forwards, 0) << "a control request is no later start";
  EXPECT_TRUE(second_start().another_runs);
  EXPECT_EQ(forwards, 1);
  EXPECT_EQ(heard.size(), 4u);

  // A copy that has ended leaves nobody to answer.
  first.claim.reset();
  EXPECT_EQ(send("press"), std::unexpected(std::string("no copy is running")));
}

TEST_F(SingleInstanceTest, OnlyAPrivateRuntimeFolderIsUsed) {
  std::string problem;
  const fs::path fallback = fs::path("/tmp") / ("com.sonorix.test-" + std::to_string(getuid()));
  chmod(dir_.c_str(), 0700);
  EXPECT_EQ(instance_dir(dir_.c_str(), kApp, problem), dir_);
  chmod(dir_.c_str(), 0770);
  EXPECT_EQ(instance_dir(dir_.c_str(), kApp, problem), fallback) << "open to the group";
  EXPECT_EQ(instance_dir("relative/dir", kApp, problem), fallback);
  EXPECT_EQ(instance_dir(nullptr, kApp, problem), fallback);
  struct stat info {};
  ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 077, 0u);

  // A fallback that someone else prepared (here: open to others) is refused.
  chmod(fallback.c_str(), 0755);
  EXPECT_EQ(instance_dir(nullptr, kApp, problem), fs::path());
  EXPECT_NE(problem.find("is not a private folder"), std::string::npos) << problem;
  fs::remove_all(fallback);
}

}  // namespace
}  // namespace sonorix::platform::linux_unix
