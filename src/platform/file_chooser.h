#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sonorix::platform {

// What the user is asked to pick: the dialog's title and the patterns of its first filter
// ("*.bin"); an "All files" filter is always offered too.
struct FileChoice {
  std::string title;
  std::string filter_name;
  std::vector<std::string> patterns;
};

// Asks the user for one existing file in the desktop's file chooser, which runs on the main
// thread above the application's window; callable from any thread, it waits for the answer.
// None when the user cancels.
std::optional<std::filesystem::path> choose_file(const FileChoice& choice);

}  // namespace sonorix::platform
