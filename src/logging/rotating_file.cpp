/*
 * Appends to a log file and moves it aside before it would outgrow its limit. open takes the size
 * already on disk, and size_ then tracks it, so append can decide on a rotation without asking the
 * file system. A null file_ means closed: after a move or a failed reopening, append returns an
 * error and the destructor has nothing to close. The object holds no lock, so calls on it must not
 * overlap.
 */
#include "logging/rotating_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace sonorix::logging {
namespace {

std::string errno_text() { return std::strerror(errno); }

}  // namespace

std::expected<RotatingFile, std::string> RotatingFile::open(std::filesystem::path file,
                                                            std::uintmax_t rotate_at) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return std::unexpected(error.message());
  std::FILE* handle = std::fopen(file.c_str(), "a");
  if (handle == nullptr) return std::unexpected(errno_text());
  const auto size = std::filesystem::file_size(file, error);
  // A size that cannot be read counts as 0, and opening still succeeds.
  return RotatingFile(std::move(file), rotate_at, handle, error ? 0 : size);
}

RotatingFile::RotatingFile(std::filesystem::path path, std::uintmax_t rotate_at, std::FILE* file,
                           std::uintmax_t size)
    : path_(std::move(path)), rotate_at_(rotate_at), file_(file), size_(size) {}

RotatingFile::RotatingFile(RotatingFile&& other) noexcept
    : path_(std::move(other.path_)),
      rotate_at_(other.rotate_at_),
      file_(std::exchange(other.file_, nullptr)),
      size_(other.size_) {}

RotatingFile& RotatingFile::operator=(RotatingFile&& other) noexcept {
  if (this == &other) return *this;
  // The handle held so far must be closed before it is overwritten, or it would leak.
  if (file_ != nullptr) std::fclose(file_);
  path_ = std::move(other.path_);
  rotate_at_ = other.rotate_at_;
  file_ = std::exchange(other.file_, nullptr);
  size_ = other.size_;
  return *this;
}

RotatingFile::~RotatingFile() {
  if (file_ != nullptr) std::fclose(file_);
}

std::filesystem::path RotatingFile::previous_path() const {
  std::filesystem::path previous = path_;
  previous += ".1";
  return previous;
}

std::expected<void, std::string> RotatingFile::rotate() {
  // file_ becomes null before the reopening, so it never refers to a closed handle.
  std::fclose(std::exchange(file_, nullptr));
  std::error_code error;
  std::filesystem::rename(path_, previous_path(), error);
  // A file that cannot be moved aside starts again empty, so it never grows without bound.
  file_ = std::fopen(path_.c_str(), error ? "w" : "a");
  if (file_ == nullptr) return std::unexpected(errno_text());
  size_ = 0;
  return {};
}

std::expected<void, std::string> RotatingFile::append(std::string_view lines) {
  if (file_ == nullptr) return std::unexpected(std::string("the file is closed"));
  // The limit is tested before writing: with rotate_at_ 100 and size_ 90, 10 bytes still fit and
  // 11 rotate. An empty file takes even an oversized batch, since a fresh one would have no more
  // room.
  if (size_ > 0 && size_ + lines.size() > rotate_at_)
    if (auto rotated = rotate(); !rotated) return rotated;
  if (std::fwrite(lines.data(), 1, lines.size(), file_) != lines.size() || std::fflush(file_) != 0)
    return std::unexpected(errno_text());
  // Counted only after the write and the flush have both succeeded.
  size_ += lines.size();
  return {};
}

}  // namespace sonorix::logging
