#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "local_models/model_transfer.h"

namespace sonorix::local_models {

enum class DownloadState { Downloading, Verifying, Done, Failed, Cancelled };

const char* state_name(DownloadState state);

// What the page is told about a download.
struct DownloadReport {
  DownloadState state = DownloadState::Downloading;
  std::uint64_t received_bytes = 0;
  std::uint64_t total_bytes = 0;  // the server's total once known, the documented size before
  double bytes_per_second = 0;
  std::optional<double> seconds_left;
  std::optional<std::string> error;  // a sentence for the user, when it failed
};

struct DownloadJob {
  std::string url;
  std::filesystem::path target;  // the model file; the download goes to "<target>.part" first
  std::string sha1;              // 40 lowercase hex digits
  std::uint64_t expected_bytes = 0;
};

// Asks a running download to stop; a stop wakes a pause between two attempts at once.
class StopSignal {
 public:
  void request() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    woken_.notify_all();
  }
  bool requested() const { return stop_.load(); }
  const std::atomic<bool>& flag() const { return stop_; }
  // Waits `pause` unless a stop comes first; returns false when stopped.
  bool pause(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    return !woken_.wait_for(lock, pause, [this] { return stop_.load(); });
  }

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable woken_;
};

struct DownloadSettings {
  // A dropped connection is tried again this many times in a row (an attempt that brought bytes
  // starts the count anew), after a pause that doubles from `first_pause`.
  int retries = 5;
  std::chrono::milliseconds first_pause{500};
  std::chrono::milliseconds longest_pause{8'000};
};

struct DownloadServices {
  ModelTransfer& transfer;
  // Free space for the models folder; none when it cannot be told.
  std::function<std::optional<std::uint64_t>()> free_bytes;
  // Called on the downloading thread: once per state change, and at most four times a second
  // with progress while downloading.
  std::function<void(const DownloadReport&)> report;
};

// Downloads the job's file: resumes "<target>.part" with a range request, starts over when the
// server does not resume, tries a dropped connection again, checks the SHA-1 of the whole file
// and only then renames it to the target. A stop keeps the .part file for a later resume; a
// checksum mismatch deletes it. Returns the final state (it was also reported).
DownloadState run_download(const DownloadJob& job, const DownloadServices& services,
                           StopSignal& stop, const DownloadSettings& settings = {});

}  // namespace sonorix::local_models
