#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "local_models/models_folder.h"

namespace sonorix::local_models {

// What the engine's check of a model file tells.
struct CheckedModelFile {
  bool multilingual = false;
  std::string size_name;  // "tiny", "base", "small", ... or "" when the size is not a known one
};

// Reads a file's header and says whether the engine can load it; the error is a sentence for
// the user ("This is not a whisper model file.").
using CheckModelFile =
    std::function<std::expected<CheckedModelFile, std::string>(const std::filesystem::path&)>;

// Copies a model file the user has into the folder under its own name (through a .part file, so
// a half-copied file never looks like a model) after the check accepts it, and returns that
// name. A file of that name already in the folder is kept and the copy refused, unless it is the
// chosen file itself.
std::expected<std::string, std::string> import_model_file(const ModelsFolder& folder,
                                                          const std::filesystem::path& source,
                                                          const CheckModelFile& check);

}  // namespace sonorix::local_models
