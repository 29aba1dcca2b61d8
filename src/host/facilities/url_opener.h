#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/command_result.h"
#include "core/json.h"

namespace sonorix::host {

// Hands a URI to the program the user chose for it; the error text on failure.
using UriLauncher = std::function<std::expected<void, std::string>(const std::string& uri)>;

// Launches through GIO's default application for the URI (the default browser, mail program,
// file manager, ...).
std::expected<void, std::string> launch_default_handler(const std::string& uri);

// The URL opener the page may call:
//   "open_url" {url}           -> null; only URLs that pass is_openable_url, anything else is
//                                 refused with "Not allowed to open url " + url
//   "reveal_item_in_dir" {path} -> null; opens the folder that holds an existing absolute path
//   "open_log_folder" {}        -> null; opens the folder of the log file given at construction,
//                                 and no other: the page names no path
class UrlOpener {
 public:
  explicit UrlOpener(UriLauncher launcher = launch_default_handler,
                     std::filesystem::path log_folder = {});

  core::CommandResult handle(std::string_view op, const Json& args);

 private:
  core::CommandResult open_url(const Json& args);
  core::CommandResult reveal_item_in_dir(const Json& args);
  core::CommandResult open_log_folder();

  UriLauncher launcher_;
  std::filesystem::path log_folder_;
};

}  // namespace sonorix::host
