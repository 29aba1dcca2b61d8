#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "local_models/model_download.h"
#include "local_models/model_transfer.h"
#include "local_models/sha1.h"

namespace sonorix::local_models::testing {

namespace fs = std::filesystem;

// A fresh folder under the test's temporary directory, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() / ("sonorix-local-models-" + std::to_string(::getpid()) +
                                         "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string random_bytes(std::size_t count, unsigned seed = 3) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

inline std::string sha1_of(std::string_view bytes) {
  Sha1 sum;
  sum.update(bytes);
  return sum.hex_digest();
}

inline std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// How the scripted server answers one request, by the request's number (0 = the first).
struct Answer {
  enum Kind {
    Serve,                // 206 for a range, 200 otherwise, from the asked offset
    IgnoreRange,          // 200 and the whole file whatever was asked
    RangeNotSatisfiable,  // 416 "bytes */<size>"
    NoAnswer,             // the connection fails before any reply
    Status,               // this status and a short body
  } kind = Serve;
  // For Serve and IgnoreRange: the connection drops after this many body bytes.
  std::optional<std::size_t> drop_after;
  long status = 0;
};

// A model server in memory with range support, answering as scripted: the transfer of the
// download state machine without a network.
class ScriptedTransfer final : public ModelTransfer {
 public:
  explicit ScriptedTransfer(std::string content, std::vector<Answer> script = {})
      : content_(std::move(content)), script_(std::move(script)) {}

  // Called with the bytes received so far before each piece; lets a test act mid-transfer.
  std::function<void(std::uint64_t sent)> on_piece;
  std::size_t piece_size = 4096;
  // After this many bytes no more arrive, while the transfer ticks, until `stalled_until` says
  // so (or ten seconds pass, which `stall_gave_up` then tells).
  std::optional<std::uint64_t> stall_after;
  std::function<bool()> stalled_until;
  bool stall_gave_up = false;

  std::vector<std::uint64_t> requested_from() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  std::expected<void, services::HttpFailure> get(const std::string&, std::uint64_t from,
                                                 const std::atomic<bool>& stop,
                                                 const services::ResponseHandler& handler,
                                                 const std::function<void()>& tick) override {
    Answer answer;
    {
      std::lock_guard lock(mutex_);
      if (requests_.size() < script_.size()) answer = script_[requests_.size()];
      requests_.push_back(from);
    }
    using services::HttpFailure;
    using services::HttpFailureStage;
    const std::uint64_t size = content_.size();
    switch (answer.kind) {
      case Answer::NoAnswer:
        return std::unexpected(
            HttpFailure{HttpFailureStage::BeforeResponse, "network error: Connection refused"});
      case Answer::Status:
        handler.on_head({.status = answer.status,
                         .content_type = "text/plain",
                         .content_length = 9,
                         .content_range = {}});
        handler.on_data("Not Found");
        return {};
      case Answer::RangeNotSatisfiable:
        handler.on_head({.status = 416,
                         .content_type = {},
                         .content_length = 0,
                         .content_range = "bytes */" + std::to_string(size)});
        return {};
      case Answer::Serve:
        if (from >= size && from > 0) {
          handler.on_head({.status = 416,
                           .content_type = {},
                           .content_length = 0,
                           .content_range = "bytes */" + std::to_string(size)});
          return {};
        }
        break;
      case Answer::IgnoreRange:
        from = 0;
        break;
    }
    const bool ranged = answer.kind == Answer::Serve && from > 0;
    handler.on_head({.status = ranged ? 206 : 200,
                     .content_type = "application/octet-stream",
                     .content_length = size - from,
                     .content_range = ranged ? "bytes " + std::to_string(from) + "-" +
                                                   std::to_string(size - 1) + "/" +
                                                   std::to_string(size)
                                             : std::string()});
    std::uint64_t sent = 0;
    for (std::uint64_t at = from; at < size;) {
      if (answer.drop_after && sent >= *answer.drop_after)
        return std::unexpected(
            HttpFailure{HttpFailureStage::ReadingBody, "Transferred a partial file"});
      if (stall_after && sent == *stall_after) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stalled_until() && !(stall_gave_up = std::chrono::steady_clock::now() > limit)) {
          tick();
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stall_after.reset();
      }
      if (on_piece) on_piece(sent);
      if (stop.load())
        return std::unexpected(HttpFailure{HttpFailureStage::Cancelled, "cancelled"});
      std::size_t length = std::min<std::uint64_t>(piece_size, size - at);
      if (answer.drop_after) length = std::min<std::uint64_t>(length, *answer.drop_after - sent);
      if (!handler.on_data(std::string_view(content_).substr(at, length)))
        return std::unexpected(HttpFailure{HttpFailureStage::StoppedByReader, "stopped"});
      at += length;
      sent += length;
    }
    return {};
  }

 private:
  std::string content_;
  std::vector<Answer> script_;
  mutable std::mutex mutex_;
  std::vector<std::uint64_t> requests_;
};

// Every report of a download, in order.
struct ReportLog {
  mutable std::mutex mutex;
  std::vector<DownloadReport> reports;

  std::function<void(const DownloadReport&)> sink() {
    return [this](const DownloadReport& report) {
      std::lock_guard lock(mutex);
      reports.push_back(report);
    };
  }
  std::vector<DownloadState> states() const {
    std::lock_guard lock(mutex);
    std::vector<DownloadState> seen;
    for (const auto& report : reports)
      if (seen.empty() || seen.back() != report.state) seen.push_back(report.state);
    return seen;
  }
  DownloadReport last() const {
    std::lock_guard lock(mutex);
    return reports.back();
  }
};

// Short pauses between attempts, so tests do not wait.
inline DownloadSettings quick_retries() {
  return {.retries = 3,
          .first_pause = std::chrono::milliseconds(1),
          .longest_pause = std::chrono::milliseconds(2)};
}

}  // namespace sonorix::local_models::testing
