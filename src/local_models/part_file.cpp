/*
 * Owns the descriptor of a file that is built up in pieces, and turns errno values into sentences.
 * The size is read once at opening and then kept in step by append and clear. The expected order
 * is open, any number of appends, finish, then rename_durably; finish gives up the descriptor, so
 * no reading or writing can follow it.
 */
#include "local_models/part_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace sonorix::local_models {
namespace {

std::string failure(const std::string& what, const std::filesystem::path& file, int error_number) {
  return what + " " + file.string() + ": " + std::strerror(error_number);
}

}  // namespace

std::string write_error_sentence(int error_number, const std::filesystem::path& file) {
  if (error_number == ENOSPC || error_number == EDQUOT)
    return "The disk is full, so " + file.filename().string() +
           " could not be written. Free some space and try again.";
  return failure("Cannot write", file, error_number);
}

std::expected<PartFile, std::string> PartFile::open(const std::filesystem::path& path) {
  // O_APPEND puts each write at the current end, so neither clear nor read_all needs a seek
  // afterwards. Read access is there for read_all.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(failure("Cannot open", path, errno));
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) {
    // Saved first, because close may change errno.
    const int error_number = errno;
    ::close(fd);
    return std::unexpected(failure("Cannot read", path, error_number));
  }
  return PartFile(fd, path, static_cast<std::uint64_t>(end));
}

// The source is left with -1, so only one of the two objects closes the descriptor.
PartFile::PartFile(PartFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_) {}

PartFile& PartFile::operator=(PartFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    size_ = other.size_;
  }
  return *this;
}

PartFile::~PartFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, std::string> PartFile::append(std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take less than it was given: if 600 of 1000 bytes go out, the next round sends
    // the other 400. The 600 stay counted in size_ even if that round fails.
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(write_error_sentence(errno, path_));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    size_ += static_cast<std::uint64_t>(written);
  }
  return {};
}

std::expected<void, std::string> PartFile::clear() {
  if (::ftruncate(fd_, 0) != 0) return std::unexpected(failure("Cannot empty", path_, errno));
  size_ = 0;
  return {};
}

std::expected<void, std::string> PartFile::read_all(
    const std::function<bool(std::string_view)>& piece) const {
  std::vector<char> buffer(1 << 20);
  off_t offset = 0;
  for (;;) {
    // Reading at an explicit offset leaves the descriptor's own position alone.
    const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure("Cannot read", path_, errno));
    }
    if (got == 0) return {};
    offset += got;
    // Stopping early also returns success, so the caller has to remember why it stopped.
    if (!piece({buffer.data(), static_cast<std::size_t>(got)})) return {};
  }
}

std::expected<void, std::string> PartFile::finish() {
  // Taken out first, so the destructor does not close it a second time, whether or not the sync
  // succeeds.
  const int fd = std::exchange(fd_, -1);
  // Some write errors, a full disk among them, may only surface at the sync, hence the write
  // sentence below.
  const bool synced = ::fsync(fd) == 0;
  const int error_number = errno;
  ::close(fd);
  if (!synced) return std::unexpected(write_error_sentence(error_number, path_));
  return {};
}

std::expected<void, std::string> rename_durably(const std::filesystem::path& from,
                                                const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    return std::unexpected(failure("Cannot rename", from, errno));
  // The new name is an entry in the folder, which needs its own sync. A failure here is not
  // reported, as the rename has already taken effect.
  const int folder = ::open(to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

}  // namespace sonorix::local_models
