#include "local_engine/model_path.h"

namespace sonorix::local_engine {

std::expected<std::filesystem::path, std::string> model_path(const std::filesystem::path& folder,
                                                             const std::string& name) {
  bool bare = !name.empty() && name.front() != '.' && name.find("..") == std::string::npos;
  for (const char c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) bare = false;
  }
  if (!bare) return std::unexpected("The model must be a file name in the models folder.");
  return folder / name;
}

}  // namespace sonorix::local_engine
