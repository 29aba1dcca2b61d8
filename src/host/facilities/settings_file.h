#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

#include "core/json.h"

namespace sonorix::host {

// The name an unreadable store file is kept under, e.g.
// "settings.json.corrupt-20261215T050102Z" (UTC).
std::string corrupt_file_name(const std::string& name, std::chrono::system_clock::time_point when);

// Reads a store file's members. A missing file gives an empty object. A file that is not a JSON
// object is renamed aside (see corrupt_file_name) so that no later save overwrites it, and also
// gives an empty object. A file that cannot be read at all, or kept aside, is an error.
std::expected<Json, std::string> read_store_file(const std::filesystem::path& file);

// Writes the members as indented JSON, atomically, readable by the user only.
std::expected<void, std::string> write_store_file(const std::filesystem::path& file,
                                                  const Json& members);

}  // namespace sonorix::host
