#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "logging/log_hub.h"
#include "logging/rotating_file.h"

namespace sonorix::logging {

// About 1 MiB per file, two files at most.
inline constexpr std::uintmax_t kLogFileSize = 1u << 20;

// While it lives, every logged line also goes into the file; a thread of its own writes them
// (and the standard error copies), so a slow disk never holds up the thread that logs. When it
// ends, the lines still waiting are written first.
class FileLog : private detail::LineSink {
 public:
  // Opens the file and sends the log there too. When the file cannot be written, the log stays
  // on standard error only, one line says so, and nothing is returned.
  static std::unique_ptr<FileLog> open(const std::filesystem::path& file,
                                       std::uintmax_t rotate_at = kLogFileSize);

  ~FileLog() override;
  FileLog(const FileLog&) = delete;
  FileLog& operator=(const FileLog&) = delete;

  // Returns once every line logged before the call has been written.
  void flush();

 private:
  explicit FileLog(RotatingFile file);
  void take(std::string line) override;
  void write_lines();

  // Lines beyond this many waiting are left out (and counted), so a stalled disk cannot fill the
  // memory.
  static constexpr std::size_t kMaxWaiting = 10'000;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::deque<std::string> waiting_;
  std::size_t left_out_ = 0;
  std::uint64_t taken_ = 0;    // lines taken so far
  std::uint64_t handled_ = 0;  // lines written (or left out) so far
  bool stopping_ = false;
  std::unique_ptr<RotatingFile> file_;  // only the writer thread uses it; null once it failed
  std::thread writer_;
};

}  // namespace sonorix::logging
