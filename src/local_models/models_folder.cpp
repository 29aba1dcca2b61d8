/*
 * Turns model file names into paths under one folder and answers questions about it by asking the
 * file system each time, so no result is cached. Names from callers go through file(), which
 * size_of and remove build on; part_file does no check itself, so its caller must have done one.
 * Lookups turn file system errors into missing results, while create and remove report them as
 * sentences.
 */
#include "local_models/models_folder.h"

#include <algorithm>
#include <system_error>

#include "local_engine/model_file_name.h"

namespace sonorix::local_models {

namespace fs = std::filesystem;

std::vector<FolderFile> ModelsFolder::files() const {
  std::vector<FolderFile> found;
  std::error_code error;
  // A folder that does not exist sets the error and gives an empty list. An error while stepping
  // ends the walk and keeps what was found so far.
  for (fs::directory_iterator it(path_, error), end; !error && it != end; it.increment(error)) {
    // Each entry has its own error, so one that vanishes or cannot be read is skipped without
    // ending the walk.
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error)) continue;
    const std::string name = it->path().filename().string();
    if (!local_engine::is_bare_file_name(name)) continue;
    const auto bytes = it->file_size(entry_error);
    if (!entry_error) found.push_back({name, bytes});
  }
  std::ranges::sort(found, {}, &FolderFile::name);
  return found;
}

std::uint64_t ModelsFolder::disk_used() const {
  std::uint64_t total = 0;
  for (const FolderFile& file : files()) total += file.bytes;
  return total;
}

std::optional<std::uint64_t> ModelsFolder::free_bytes() const {
  fs::path existing = path_;
  std::error_code error;
  // Climbs to the nearest folder that exists: if only /a of /a/b/models is there, /a is asked. The
  // root is its own parent, which ends the climb.
  while (!fs::exists(existing, error) && existing.has_parent_path() &&
         existing.parent_path() != existing)
    existing = existing.parent_path();
  const fs::space_info space = fs::space(existing, error);
  if (error) return std::nullopt;
  return space.available;
}

std::optional<std::uint64_t> ModelsFolder::size_of(std::string_view name) const {
  const auto path = file(name);
  if (!path) return std::nullopt;
  std::error_code error;
  if (!fs::is_regular_file(*path, error)) return std::nullopt;
  const auto bytes = fs::file_size(*path, error);
  if (error) return std::nullopt;
  return bytes;
}

std::expected<fs::path, std::string> ModelsFolder::file(std::string_view name) const {
  if (!local_engine::is_bare_file_name(name))
    return std::unexpected(
        std::string("\"").append(name).append("\" is not the name of a model file."));
  return path_ / std::string(name);
}

fs::path ModelsFolder::part_file(std::string_view name) const {
  return path_ / (std::string(name) + std::string(kPartSuffix));
}

std::expected<void, std::string> ModelsFolder::create() const {
  std::error_code error;
  fs::create_directories(path_, error);
  if (error)
    return std::unexpected("Cannot create the models folder " + path_.string() + ": " +
                           error.message());
  return {};
}

std::expected<void, std::string> ModelsFolder::remove(std::string_view name) const {
  const auto path = file(name);
  if (!path) return std::unexpected(path.error());
  // The name has passed file(), so part_file can take it too. Removing a missing file sets no
  // error, but a real failure on the first path leaves the second untouched.
  for (const fs::path& target : {*path, part_file(name)}) {
    std::error_code error;
    fs::remove(target, error);
    if (error)
      return std::unexpected("Cannot delete " + target.filename().string() + ": " +
                             error.message());
  }
  return {};
}

}  // namespace sonorix::local_models
