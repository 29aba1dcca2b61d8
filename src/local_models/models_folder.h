#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonorix::local_models {

// The suffix of a download in progress: "<file>.part" in the models folder.
inline constexpr std::string_view kPartSuffix = ".part";

struct FolderFile {
  std::string name;
  std::uint64_t bytes = 0;
};

// The folder that holds the model files ($XDG_DATA_HOME/com.sonorix.app/models). Every name it
// takes from the page must be a bare file name; it is created on the first write.
class ModelsFolder {
 public:
  explicit ModelsFolder(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

  // The regular files in the folder (downloads in progress included), by name; none when the
  // folder does not exist yet.
  std::vector<FolderFile> files() const;
  // What the files take on disk, in bytes.
  std::uint64_t disk_used() const;
  // Free space for the user on the folder's file system (of its nearest existing parent).
  std::optional<std::uint64_t> free_bytes() const;
  // The size of a file in the folder, when it is there.
  std::optional<std::uint64_t> size_of(std::string_view name) const;

  // Where `name` lives, or an error for a name that is not a bare file name.
  std::expected<std::filesystem::path, std::string> file(std::string_view name) const;
  std::filesystem::path part_file(std::string_view name) const;
  std::expected<void, std::string> create() const;
  // Deletes the file and its download in progress; a file that is not there is no error.
  std::expected<void, std::string> remove(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace sonorix::local_models
