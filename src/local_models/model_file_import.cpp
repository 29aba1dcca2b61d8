/*
 * Copies a file the user picked into the models folder, settling every question it can before the
 * first byte is copied. The name, the caller's check, a clash with an existing file and the free
 * space come first; then the bytes go through a PartFile that is synced and renamed to the final
 * name. Once that part file is open, a failure deletes it on the way out.
 */
#include "local_models/model_file_import.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "local_engine/model_file_name.h"
#include "local_models/part_file.h"

namespace sonorix::local_models {

namespace fs = std::filesystem;

std::expected<std::string, std::string> import_model_file(const ModelsFolder& folder,
                                                          const fs::path& source,
                                                          const CheckModelFile& check) {
  std::error_code error;
  if (!fs::is_regular_file(source, error))
    return std::unexpected("There is no file at " + source.string() + ".");
  const std::string name = source.filename().string();
  // A file named "x.part" would pass for the unfinished copy of "x", and ModelsFolder::remove("x")
  // would delete it.
  if (!local_engine::is_bare_file_name(name) || name.ends_with(kPartSuffix))
    return std::unexpected("A model file cannot be named \"" + name +
                           "\": rename it and try again.");
  if (auto checked = check(source); !checked) return std::unexpected(checked.error());

  const fs::path target = folder.path() / name;
  if (fs::exists(target, error)) {
    // This compares the files, not the path text, so picking the folder's own file through a link
    // succeeds without a copy. If the comparison fails, the file counts as a different one.
    if (fs::equivalent(source, target, error)) return name;
    return std::unexpected("The models folder already has a file named " + name +
                           ". Delete it first, or rename the new file.");
  }
  const std::uint64_t bytes = fs::file_size(source, error);
  if (error) return std::unexpected("Cannot read " + source.string() + ": " + error.message());
  if (auto created = folder.create(); !created) return std::unexpected(created.error());
  // When the free space is unknown the copy goes ahead, and a full disk then shows up as an append
  // error.
  if (const auto free = folder.free_bytes(); free && *free < bytes)
    return std::unexpected("There is not enough free disk space to copy " + name + ".");

  std::ifstream in(source, std::ios::binary);
  if (!in) return std::unexpected("Cannot read " + source.string() + ".");
  const fs::path part_path = folder.part_file(name);
  // PartFile::open keeps existing content, so a leftover would end up in front of the new bytes.
  // If this removal fails, the size check after the loop refuses the result.
  fs::remove(part_path, error);
  auto part = PartFile::open(part_path);
  if (!part) return std::unexpected(part.error());
  const auto give_up = [&](std::string sentence) -> std::expected<std::string, std::string> {
    std::error_code ignored;
    fs::remove(part_path, ignored);
    return std::unexpected(std::move(sentence));
  };
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and sets the fail state, so the count decides what is
    // written: 2.5 MiB arrives as 1, 1 and 0.5 MiB.
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    if (auto written = part->append({buffer.data(), got}); !written)
      return give_up(written.error());
  }
  // The size differs when the source grew or shrank after it was measured.
  if (in.bad() || part->size() != bytes) return give_up("Cannot read " + source.string() + ".");
  if (auto finished = part->finish(); !finished) return give_up(finished.error());
  if (auto renamed = rename_durably(part_path, target); !renamed) return give_up(renamed.error());
  return name;
}

}  // namespace sonorix::local_models
