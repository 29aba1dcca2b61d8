// A model download over the network client against a real HTTP server on the loopback
// interface: a redirect to the file, range requests, a connection that drops halfway.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "local_engine/model_file_check.h"
#include "local_models/model_download.h"
#include "local_models/sha1.h"
#include "support/http_test_server.h"

namespace sonorix::local_models {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const fs::path kTestModels = SONORIX_TEST_MODELS_DIR;

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string sha1_of(std::string_view bytes) {
  Sha1 sum;
  sum.update(bytes);
  return sum.hex_digest();
}

// Serves one model file at /files/<name> with range support (cpp-httplib's own), reached
// through a redirect from /models/<name>. The first transfer can be cut off halfway, and the
// server can be made to ignore ranges.
class ModelServer {
 public:
  explicit ModelServer(std::string content) : content_(std::move(content)) {}

  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + "/models/ggml-test.bin";
  }
  std::vector<std::string> ranges_asked() const {
    std::lock_guard lock(mutex_);
    return ranges_;
  }
  std::atomic<bool> drop_first_transfer{false};
  std::atomic<bool> ignore_ranges{false};
  // Sends the first half, then nothing until released.
  std::atomic<bool> stall_halfway{false};
  std::atomic<bool> stalled{false};  // it sent the first half and now holds back
  std::atomic<bool> released{false};

 private:
  void serve(const httplib::Request& request, httplib::Response& response) {
    bool drop = false;
    {
      std::lock_guard lock(mutex_);
      ranges_.push_back(request.get_header_value("Range"));
      drop = drop_first_transfer.exchange(false);
    }
    if (ignore_ranges) {
      // Answers 200 with the whole file whatever was asked.
      response.status = 200;
      response.set_header("Content-Length", std::to_string(content_.size()));
      response.set_content_provider(
          content_.size(), "application/octet-stream",
          [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(content_.data() + offset, std::min<std::size_t>(length, 65536));
          });
      // cpp-httplib cuts the reply to the asked range itself; a server that ignores ranges does
      // not. (The request is the server's own non-const object, handed over as const.)
      const_cast<httplib::Request&>(request).ranges.clear();
      return;
    }
    const std::size_t cut = content_.size() / 2;
    response.set_content_provider(
        content_.size(), "application/octet-stream",
        [this, drop, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          if (drop && offset >= cut) return false;  // the connection goes away
          if (stall_halfway && offset >= cut) {
            stalled = true;
            while (!released && sink.is_writable())
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return false;
          }
          if (stall_halfway) length = std::min(length, cut - offset);
          std::size_t piece = std::min<std::size_t>(length, 65536);
          if (drop) piece = std::min(piece, cut - offset);
          return sink.write(content_.data() + offset, piece);
        });
  }

  const std::string content_;
  mutable std::mutex mutex_;
  std::vector<std::string> ranges_;
  sonorix::testing::LocalHttpServer server_{[this](httplib::Server& server) {
    server.Get("/models/ggml-test.bin", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/files/ggml-test.bin", 302);
    });
    server.Get("/files/ggml-test.bin",
               [this](const httplib::Request& request, httplib::Response& response) {
                 serve(request, response);
               });
  }};
};

class ModelDownloadOverHttp : public ::testing::Test {
 protected:
  ModelDownloadOverHttp() {
    folder_ = fs::temp_directory_path() / ("sonorix-download-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~ModelDownloadOverHttp() override { fs::remove_all(folder_); }

  // Called with each report while downloading.
  std::function<void(const DownloadReport&)> on_progress = [](const DownloadReport&) {};

  DownloadState download(const std::string& url) { return download(url, stop_); }
  DownloadState download(const std::string& url, StopSignal& stop) {
    const DownloadJob job{.url = url,
                          .target = folder_ / "ggml-test.bin",
                          .sha1 = sha1_of(content_),
                          .expected_bytes = content_.size()};
    const DownloadServices services{.transfer = *transfer_,
                                    .free_bytes = [] { return std::nullopt; },
                                    .report =
                                        [this](const DownloadReport& report) {
                                          if (report.state == DownloadState::Downloading)
                                            on_progress(report);
                                          if (report.state != DownloadState::Downloading)
                                            states_.push_back(report.state);
                                          if (report.error) error_ = *report.error;
                                        }};
    const DownloadSettings quick{.retries = 3,
                                 .first_pause = std::chrono::milliseconds(10),
                                 .longest_pause = std::chrono::milliseconds(20)};
    return run_download(job, services, stop, quick);
  }

  const std::string content_ = read_file(kTestModels / "english-script.bin");
  ModelServer server_{content_};
  fs::path folder_;
  // Declared after the server, so its pooled connections close before the server stops.
  std::shared_ptr<ModelTransfer> transfer_ = make_network_transfer();
  StopSignal stop_;
  std::vector<DownloadState> states_;
  std::string error_;
};

TEST_F(ModelDownloadOverHttp, AConnectionDroppedHalfwayIsResumedAndTheChecksumPasses) {
  ASSERT_GT(content_.size(), 1'000'000u);
  ModelServer& server = server_;
  server.drop_first_transfer = true;
  EXPECT_EQ(download(server.url()), DownloadState::Done) << error_;
  EXPECT_THAT(states_, ElementsAre(DownloadState::Verifying, DownloadState::Done));
  EXPECT_THAT(server.ranges_asked(),
              ElementsAre("", "bytes=" + std::to_string(content_.size() / 2) + "-"));
  EXPECT_EQ(read_file(folder_ / "ggml-test.bin"), content_);
  EXPECT_FALSE(fs::exists(folder_ / "ggml-test.bin.part"));
  EXPECT_TRUE(local_engine::check_model_file(folder_ / "ggml-test.bin"));
}

TEST_F(ModelDownloadOverHttp,
       APartialFileFromAnEarlierRunIsResumedOrStartedOverAsTheServerAnswers) {
  ModelServer& server = server_;
  const std::size_t kept = 300'000;
  for (const bool ignore_ranges : {false, true}) {
    SCOPED_TRACE(ignore_ranges ? "the server ignores ranges" : "the server resumes");
    fs::remove(folder_ / "ggml-test.bin");
    std::ofstream(folder_ / "ggml-test.bin.part", std::ios::binary)
        .write(content_.data(), static_cast<std::streamsize>(kept));
    server.ignore_ranges = ignore_ranges;
    const std::size_t asked_before = server.ranges_asked().size();
    EXPECT_EQ(download(server.url()), DownloadState::Done) << error_;
    EXPECT_EQ(server.ranges_asked().size(), asked_before + 1);
    EXPECT_EQ(server.ranges_asked().back(), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(read_file(folder_ / "ggml-test.bin"), content_);
  }
}

TEST_F(ModelDownloadOverHttp, ACancelEndsAStalledTransferAndTheNextRunResumes) {
  server_.stall_halfway = true;
  const std::uint64_t half = content_.size() / 2;
  // The stop comes while no byte arrives: the transfer must notice it by itself, not wait for
  // the client's idle limit of a minute. A hang guard ends the test if it does not.
  std::atomic<bool> hung{false};
  std::jthread guard([&](std::stop_token done) {
    // Once the first half is written and the server holds back.
    const fs::path part = folder_ / "ggml-test.bin.part";
    std::error_code unknown;
    while (!(server_.stalled && fs::file_size(part, unknown) == half) && !done.stop_requested())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop_.request();
    for (int i = 0; i < 4000 && !done.stop_requested(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done.stop_requested()) return;
    hung = true;
    server_.released = true;
  });
  EXPECT_EQ(download(server_.url()), DownloadState::Cancelled) << error_;
  guard.request_stop();
  EXPECT_FALSE(hung);
  server_.released = true;
  ASSERT_EQ(fs::file_size(folder_ / "ggml-test.bin.part"), half);
  EXPECT_FALSE(fs::exists(folder_ / "ggml-test.bin"));

  server_.stall_halfway = false;
  StopSignal fresh;
  on_progress = [](const DownloadReport&) {};
  EXPECT_EQ(download(server_.url(), fresh), DownloadState::Done) << error_;
  EXPECT_EQ(server_.ranges_asked().back(), "bytes=" + std::to_string(half) + "-");
  EXPECT_EQ(read_file(folder_ / "ggml-test.bin"), content_);
}

TEST_F(ModelDownloadOverHttp, AMissingFileFailsWithTheServersAnswer) {
  const std::string missing = server_.url().substr(0, server_.url().rfind('/')) + "/ggml-none.bin";
  EXPECT_EQ(download(missing), DownloadState::Failed);
  EXPECT_THAT(error_, ::testing::HasSubstr("404"));
  EXPECT_FALSE(fs::exists(folder_ / "ggml-test.bin"));
}

}  // namespace
}  // namespace sonorix::local_models
