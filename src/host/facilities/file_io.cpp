/*
 * Reads whole files, replaces files through a temporary one and creates folder chains, using POSIX
 * calls whose errno becomes the error text. Two scope guards close descriptors and delete the
 * temporary file on early returns. A replacement depends on its order: write, flush, close,
 * rename, then flush the folder.
 */
#include "host/facilities/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace sonorix::host {
namespace {

std::string errno_text(int error) { return std::system_category().message(error); }

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a late write error shows up here).
  bool close() {
    // Clearing fd_ first keeps the destructor from closing the same number again, when it may
    // already belong to another file.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// Deletes the temporary file unless the rename put it in place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!committed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void commit() { committed_ = true; }

 private:
  std::string path_;
  bool committed_ = false;
};

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // write() may take only part of the data, so the loop drops what was taken and goes on; a call
    // interrupted by a signal is repeated.
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Flushes the folder so that the rename itself survives a crash. A failure is ignored because the
// new content is already in place.
void sync_directory(const std::filesystem::path& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

std::expected<std::optional<std::string>, std::string> read_file_if_present(
    const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected("Failed to read " + name + ": " + errno_text(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return std::unexpected("Failed to read " + name + ": " + errno_text(errno));
  }
  // open() can also succeed on folders and devices, so the type is checked on the open descriptor.
  if (!S_ISREG(info.st_mode)) return std::unexpected("Failed to read " + name + ": not a file");
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("Failed to read " + name + ": " + errno_text(errno));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view contents, mode_t mode) {
  const std::string name = target.filename().string();
  const auto fail = [&name](int error) -> std::expected<void, std::string> {
    return std::unexpected("Failed to write " + name + ": " + errno_text(error));
  };
  // The temporary file sits in the target's folder because rename() cannot cross file systems.
  std::string temp_path = (target.parent_path() / ("." + name + ".tmp-XXXXXX")).string();
  UniqueFd fd(::mkostemp(temp_path.data(), O_CLOEXEC));
  if (fd.get() < 0) return fail(errno);
  // Made only after mkostemp() has filled in the X's, since the guard copies the path it will
  // delete.
  TemporaryFile temp(temp_path);
  // mkostemp() creates the file with mode 0600; fchmod() sets `mode` exactly, regardless of the
  // umask.
  if (::fchmod(fd.get(), mode) != 0) return fail(errno);
  if (!write_all(fd.get(), contents)) return fail(errno);
  // Without this flush a crash soon after the rename could leave the target name on incomplete
  // data.
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (!fd.close()) return fail(errno);
  if (::rename(temp_path.c_str(), target.c_str()) != 0) return fail(errno);
  temp.commit();
  sync_directory(target.parent_path());
  return {};
}

std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    // For /a/b this tries /, /a and /a/b; folders that exist are accepted and keep their
    // permissions.
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return std::unexpected("Failed to create folder " + partial.string() + ": " +
                           errno_text(errno));
  }
  std::error_code ignored;
  // EEXIST also comes back when a file has that name, and an empty `dir` never enters the loop;
  // both are caught here.
  if (!std::filesystem::is_directory(dir, ignored)) {
    return std::unexpected("Failed to create folder " + dir.string() + ": not a folder");
  }
  return {};
}

}  // namespace sonorix::host
