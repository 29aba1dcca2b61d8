#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace sonorix::local_engine {

// Where the model named by the page lives in the models folder. Only a bare file name is
// accepted: no path separator, no leading dot (so neither "." nor ".."), no control character.
std::expected<std::filesystem::path, std::string> model_path(const std::filesystem::path& folder,
                                                             const std::string& name);

}  // namespace sonorix::local_engine
