/*
 * Runs each download on a thread of its own, kept in running_ under its id. A thread cannot join
 * itself, so it only marks its record ended, and a later start collects such records through
 * forget_ended. mutex_ guards the map and the ended flags. Threads take it too, so joins happen
 * only after it is released.
 */
#include "local_models/download_manager.h"

#include <vector>

namespace sonorix::local_models {

DownloadManager::DownloadManager(std::shared_ptr<ModelTransfer> transfer,
                                 std::function<std::optional<std::uint64_t>()> free_bytes,
                                 DownloadSettings settings)
    : transfer_(std::move(transfer)), free_bytes_(std::move(free_bytes)), settings_(settings) {}

DownloadManager::~DownloadManager() {
  std::map<std::string, std::unique_ptr<Running>> running;
  {
    std::lock_guard lock(mutex_);
    running.swap(running_);
  }
  // All are asked to stop before the first join, so they wind down side by side and not one after
  // another.
  for (auto& [id, download] : running) download->stop.request();
  for (auto& [id, download] : running)
    if (download->thread.joinable()) download->thread.join();
}

bool DownloadManager::start(const std::string& id, DownloadJob job, ReportFn report) {
  // Called before the lock because it takes the same mutex. It also frees the id of a download
  // that has ended, which could not start again otherwise.
  forget_ended();
  std::lock_guard lock(mutex_);
  if (running_.contains(id)) return false;
  auto download = std::make_unique<Running>();
  // The pointer stays valid when the unique_ptr moves into the map, since the record itself does
  // not move.
  Running* record = download.get();
  record->thread =
      std::jthread([this, record, id, job = std::move(job), report = std::move(report)] {
        const DownloadServices services{
            .transfer = *transfer_,
            .free_bytes = free_bytes_,
            .report =
                [&](const DownloadReport& progress) {
                  // A download counts as running until its last report: the page may ask for the
                  // list as soon as it hears the end.
                  const bool last = progress.state == DownloadState::Done ||
                                    progress.state == DownloadState::Failed ||
                                    progress.state == DownloadState::Cancelled;
                  if (last) {
                    // Released before the report goes out, so the receiver can call downloading,
                    // which locks the same mutex.
                    std::lock_guard ended_lock(mutex_);
                    record->ended = true;
                  }
                  report(id, progress);
                },
        };
        run_download(job, services, record->stop, settings_);
        std::lock_guard ended_lock(mutex_);
        // Covers a run that returns without a final report.
        record->ended = true;
      });
  running_.emplace(id, std::move(download));
  return true;
}

void DownloadManager::cancel(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (const auto found = running_.find(id); found != running_.end()) found->second->stop.request();
}

// Must not be called from the download's own report, as the thread would then join itself.
// downloading turns false as soon as the record leaves the map, before the thread has stopped.
void DownloadManager::cancel_and_wait(const std::string& id) {
  std::unique_ptr<Running> download;
  {
    std::lock_guard lock(mutex_);
    const auto found = running_.find(id);
    if (found == running_.end()) return;
    download = std::move(found->second);
    running_.erase(found);
  }
  download->stop.request();
  if (download->thread.joinable()) download->thread.join();
}

bool DownloadManager::downloading(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto found = running_.find(id);
  return found != running_.end() && !found->second->ended;
}

void DownloadManager::forget_ended() {
  std::vector<std::unique_ptr<Running>> ended;
  {
    std::lock_guard lock(mutex_);
    for (auto it = running_.begin(); it != running_.end();) {
      if (it->second->ended) {
        ended.push_back(std::move(it->second));
        it = running_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // An ended thread may still be in its last report and locks the mutex once more afterwards, so
  // joining it under the lock would deadlock.
  for (auto& download : ended)
    if (download->thread.joinable()) download->thread.join();
}

}  // namespace sonorix::local_models
