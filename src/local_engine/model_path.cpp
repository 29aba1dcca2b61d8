/*
 * Joins the models folder and an accepted name; whether the file exists is not looked at.
 */
#include "local_engine/model_path.h"

#include "local_engine/model_file_name.h"

namespace sonorix::local_engine {

std::expected<std::filesystem::path, std::string> model_path(const std::filesystem::path& folder,
                                                             const std::string& name) {
  // Has to come before the join: an absolute right-hand side of `/` would replace the folder.
  if (!is_bare_file_name(name))
    return std::unexpected("The model must be a file name in the models folder.");
  return folder / name;
}

}  // namespace sonorix::local_engine
