#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace sonorix::logging {

// A log file kept small: once it holds `rotate_at` bytes, the next lines start a new file and
// the full one becomes "<name>.1", replacing the one before. At most two files exist.
class RotatingFile {
 public:
  // Makes the folder if needed and opens the file for appending; the reason when it cannot.
  static std::expected<RotatingFile, std::string> open(std::filesystem::path file,
                                                       std::uintmax_t rotate_at);

  RotatingFile(RotatingFile&& other) noexcept;
  RotatingFile& operator=(RotatingFile&& other) noexcept;
  RotatingFile(const RotatingFile&) = delete;
  RotatingFile& operator=(const RotatingFile&) = delete;
  ~RotatingFile();

  // Appends whole lines. Lines that would take the file past `rotate_at` go into a fresh file
  // (a line is never split between two files).
  std::expected<void, std::string> append(std::string_view lines);

  const std::filesystem::path& path() const { return path_; }
  // The name the full file is kept under.
  std::filesystem::path previous_path() const;

 private:
  RotatingFile(std::filesystem::path path, std::uintmax_t rotate_at, std::FILE* file,
               std::uintmax_t size);
  std::expected<void, std::string> rotate();

  std::filesystem::path path_;
  std::uintmax_t rotate_at_;
  std::FILE* file_;
  std::uintmax_t size_;
};

}  // namespace sonorix::logging
