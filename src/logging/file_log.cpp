/*
 * Queues log lines and lets one thread write them to standard error and the file. take only
 * touches the queue, while write_lines swaps the whole queue out and writes it with the lock
 * released. taken_ and handled_ both include the lines left out, so flush can wait for one to
 * reach the other. Where both locks are held, the hub's comes before mutex_.
 */
#include "logging/file_log.h"

#include <chrono>
#include <utility>

#include "logging/log.h"

namespace sonorix::logging {
namespace {

std::string stderr_only(const std::filesystem::path& file, const std::string& reason) {
  return "The log file " + file.string() + " cannot be written (" + reason +
         "); the log goes to standard error only.";
}

}  // namespace

std::unique_ptr<FileLog> FileLog::open(const std::filesystem::path& file,
                                       std::uintmax_t rotate_at) {
  auto opened = RotatingFile::open(file, rotate_at);
  if (!opened) {
    warning(stderr_only(file, opened.error()));
    return nullptr;
  }
  std::unique_ptr<FileLog> log(new FileLog(std::move(*opened)));
  detail::Hub& hub = detail::hub();
  std::lock_guard lock(hub.mutex);
  hub.sink = log.get();
  return log;
}

// The thread uses the other members at once, so writer_ must stay the last one declared.
FileLog::FileLog(RotatingFile file)
    : file_(std::make_unique<RotatingFile>(std::move(file))), writer_([this] { write_lines(); }) {}

FileLog::~FileLog() {
  {
    detail::Hub& hub = detail::hub();
    std::lock_guard lock(hub.mutex);
    // log() calls take under the hub's lock, so no line can arrive after this block and the writer
    // drains a final queue. A newer FileLog's registration is left alone.
    if (hub.sink == this) hub.sink = nullptr;
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  writer_.join();
}

void FileLog::take(std::string line) {
  {
    std::lock_guard lock(mutex_);
    ++taken_;
    if (waiting_.size() >= kMaxWaiting)
      ++left_out_;
    else
      waiting_.push_back(std::move(line));
  }
  wake_.notify_one();
}

void FileLog::flush() {
  std::unique_lock lock(mutex_);
  // Fixed on entry, so lines logged during the wait do not prolong it.
  const std::uint64_t target = taken_;
  written_.wait(lock, [&] { return handled_ >= target; });
}

void FileLog::write_lines() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty() || left_out_ > 0; });
    // Stopping alone is not enough to leave: what still waits gets written first.
    if (waiting_.empty() && left_out_ == 0 && stopping_) return;
    std::deque<std::string> batch = std::exchange(waiting_, {});
    const std::size_t left_out = std::exchange(left_out_, 0);
    lock.unlock();

    std::string lines;
    for (const auto& line : batch) lines += line;
    // The notice follows the batch because lines are dropped only once the queue is full, so they
    // are later than those in it.
    if (left_out > 0)
      lines += format_log_line(
          std::chrono::system_clock::now(), Severity::Warning,
          std::to_string(left_out) + " lines were left out: the log could not keep up.");
    detail::write_to_stderr(lines);
    if (file_) {
      if (auto appended = file_->append(lines); !appended) {
        // Written directly, since warning() would put the line back into this thread's own queue.
        detail::write_to_stderr(format_log_line(std::chrono::system_clock::now(), Severity::Warning,
                                                stderr_only(file_->path(), appended.error())));
        file_.reset();
      }
    }

    lock.lock();
    handled_ += batch.size() + left_out;
    written_.notify_all();
  }
}

}  // namespace sonorix::logging
