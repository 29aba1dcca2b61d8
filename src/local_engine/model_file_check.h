#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace sonorix::local_engine {

struct ModelFileFacts {
  bool multilingual;
  std::string size_name;  // "tiny", "base", "small", "medium", "large", or "" when unknown
  std::uint64_t bytes;
};

// Reads a whisper.cpp model file as whisper.cpp's loader would: the magic 0x67676d6c, eleven
// plausible int32 parameters, the mel filters, the vocabulary and every weight the parameters
// call for, with the file's size exactly what they imply. Whisper itself aborts or throws on
// some malformed files, so a file is checked before it is loaded. The error is a sentence for
// the user ("This is not a whisper model file.").
std::expected<ModelFileFacts, std::string> check_model_file(const std::filesystem::path& file);

}  // namespace sonorix::local_engine
