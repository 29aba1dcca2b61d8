#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "local_models/model_download.h"

namespace sonorix::local_models {

// The downloads that run now, one thread each, keyed by model id: a model downloads once at a
// time, different models at the same time. Its destructor stops them all and waits for them.
class DownloadManager {
 public:
  using ReportFn = std::function<void(const std::string& id, const DownloadReport&)>;

  DownloadManager(std::shared_ptr<ModelTransfer> transfer,
                  std::function<std::optional<std::uint64_t>()> free_bytes,
                  DownloadSettings settings = {});
  ~DownloadManager();
  DownloadManager(const DownloadManager&) = delete;
  DownloadManager& operator=(const DownloadManager&) = delete;

  // Starts the download unless the model downloads already (then it returns false). `report`
  // hears of it on the download's thread.
  bool start(const std::string& id, DownloadJob job, ReportFn report);
  // Asks the model's download to stop; no error when none runs.
  void cancel(const std::string& id);
  // Stops the model's download and waits until it has ended.
  void cancel_and_wait(const std::string& id);
  bool downloading(const std::string& id) const;

 private:
  struct Running {
    StopSignal stop;
    bool ended = false;
    std::jthread thread;
  };

  void forget_ended();

  std::shared_ptr<ModelTransfer> transfer_;
  std::function<std::optional<std::uint64_t>()> free_bytes_;
  DownloadSettings settings_;
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Running>> running_;
};

}  // namespace sonorix::local_models
