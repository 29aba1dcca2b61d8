#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace sonorix::local_models {

// A file being written in the models folder (a download or a copy in progress), appended to in
// pieces and flushed to disk before it takes its final name.
class PartFile {
 public:
  // Opens `path` for appending, creating it when missing and keeping what it holds.
  static std::expected<PartFile, std::string> open(const std::filesystem::path& path);
  PartFile(PartFile&& other) noexcept;
  PartFile& operator=(PartFile&& other) noexcept;
  ~PartFile();

  std::uint64_t size() const { return size_; }
  // The error is a sentence for the user; a full disk says so.
  std::expected<void, std::string> append(std::string_view bytes);
  // Empties the file, to start over.
  std::expected<void, std::string> clear();
  // Reads the content back in pieces, from the start; `piece` returns false to stop.
  std::expected<void, std::string> read_all(
      const std::function<bool(std::string_view)>& piece) const;
  // Flushes the content to disk and closes the file.
  std::expected<void, std::string> finish();

 private:
  PartFile(int fd, std::filesystem::path path, std::uint64_t size)
      : fd_(fd), path_(std::move(path)), size_(size) {}

  int fd_ = -1;
  std::filesystem::path path_;
  std::uint64_t size_ = 0;
};

// Renames `from` over `to` in the same folder and flushes the folder, so the new name survives
// a power cut.
std::expected<void, std::string> rename_durably(const std::filesystem::path& from,
                                                const std::filesystem::path& to);

// The sentence for a failed write: a full disk (ENOSPC, EDQUOT) gets its own.
std::string write_error_sentence(int error_number, const std::filesystem::path& file);

}  // namespace sonorix::local_models
