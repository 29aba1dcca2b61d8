#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sonorix::platform::portal {

// The restore token kept in `file`, or nothing when there is none.
std::optional<std::string> read_restore_token(const std::filesystem::path& file);

// Replaces the token kept in `file` at once, readable by the user only; makes missing folders.
std::expected<void, std::string> store_restore_token(const std::filesystem::path& file,
                                                     std::string_view token);

}  // namespace sonorix::platform::portal
