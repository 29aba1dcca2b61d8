/*
 * Opens things outside the page: a link, the folder around an item, or the log folder. The handler
 * picks a method by operation name; each method checks its input, turns a folder into a file URI
 * where one is needed, and passes the URI to the launcher given at construction. A refusal or
 * failure comes back as a command error, a successful launch as JSON null. Calls leave no state
 * behind, so their order does not matter.
 */
#include "host/facilities/url_opener.h"

#include <glib.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "host/facilities/facility_args.h"
#include "host/facilities/glib_handles.h"
#include "host/facilities/url_policy.h"

namespace sonorix::host {
namespace {

core::CommandResult launched(const std::expected<void, std::string>& result) {
  if (!result) return core::command_error(result.error());
  return Json(nullptr);
}

// The folder to show for an item: the item's parent ("/" shows itself).
std::filesystem::path containing_folder(std::filesystem::path item) {
  item = item.lexically_normal();
  // A trailing slash leaves an empty file name: "/home/a/b/" becomes "/home/a/b" here, so the
  // result below is "/home/a" and not the item itself.
  if (!item.has_filename()) item = item.parent_path();
  return item.has_relative_path() ? item.parent_path() : item;
}

}  // namespace

UrlOpener::UrlOpener(UriLauncher launcher, std::filesystem::path log_folder)
    : launcher_(std::move(launcher)), log_folder_(std::move(log_folder)) {}

core::CommandResult UrlOpener::handle(std::string_view op, const Json& args) {
  if (op == "open_url") return open_url(args);
  if (op == "reveal_item_in_dir") return reveal_item_in_dir(args);
  if (op == "open_log_folder") return open_log_folder();
  return core::command_error("Unknown opener operation: " + std::string(op));
}

core::CommandResult UrlOpener::open_url(const Json& args) {
  auto url = text_arg(args, "open_url", "url");
  if (!url) return core::command_error(url.error());
  if (!is_openable_url(*url)) return core::command_error("Not allowed to open url " + *url);
  return launched(launcher_(*url));
}

core::CommandResult UrlOpener::reveal_item_in_dir(const Json& args) {
  auto text = text_arg(args, "reveal_item_in_dir", "path");
  if (!text) return core::command_error(text.error());
  const std::filesystem::path item(*text);
  std::error_code error;
  // A path handed on as a C string ends at its first NUL, so a longer text could pass the check
  // under a shorter name. The error-code form of exists() reports failure as false instead of
  // throwing.
  if (text->find('\0') != std::string::npos || !item.is_absolute() ||
      !std::filesystem::exists(item, error)) {
    return core::command_error("Cannot reveal " + *text + ": not an existing absolute path");
  }
  ErrorPtr uri_error;
  // The launcher gets the folder's URI, so the item itself is not opened.
  GCharPtr uri(g_filename_to_uri(containing_folder(item).c_str(), nullptr, ErrorOut(uri_error)));
  if (!uri) return core::command_error(error_text(uri_error));
  return launched(launcher_(uri.get()));
}

core::CommandResult UrlOpener::open_log_folder() {
  std::error_code error;
  // The default folder is empty, which gives the message without " at ".
  if (log_folder_.empty() || !std::filesystem::is_directory(log_folder_, error))
    return core::command_error("There is no log folder" + (log_folder_.empty()
                                                               ? std::string()
                                                               : " at " + log_folder_.string()));
  ErrorPtr uri_error;
  GCharPtr uri(g_filename_to_uri(log_folder_.c_str(), nullptr, ErrorOut(uri_error)));
  if (!uri) return core::command_error(error_text(uri_error));
  return launched(launcher_(uri.get()));
}

}  // namespace sonorix::host
