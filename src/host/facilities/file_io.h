#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sonorix::host {

// The whole content of a regular file, or nullopt when it does not exist.
std::expected<std::optional<std::string>, std::string> read_file_if_present(
    const std::filesystem::path& file);

// Replaces `target` so that readers see either the old or the new content, never a mix or a
// truncated file: the bytes go to a temporary file in the same folder, which is flushed to disk
// and then renamed over the target. The temporary file is removed on failure.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view contents, mode_t mode);

// Creates `dir` and any missing parent, each new folder readable by the user only.
std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir);

}  // namespace sonorix::host
