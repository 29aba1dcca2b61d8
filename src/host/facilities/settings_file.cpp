/*
 * Loads and saves a settings file as one JSON object. Reading parses without exceptions and moves
 * content of another shape out of the way before starting empty; writing creates the folder first
 * and then replaces the file as a whole.
 */
#include "host/facilities/settings_file.h"

#include <ctime>
#include <system_error>

#include "host/facilities/file_io.h"
#include "logging/log.h"

namespace sonorix::host {
namespace {

std::expected<std::filesystem::path, std::string> keep_aside(const std::filesystem::path& file) {
  const auto base = corrupt_file_name(file.filename().string(), std::chrono::system_clock::now());
  std::error_code error;
  for (int attempt = 1;; ++attempt) {
    auto aside = file.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
    // rename() would replace an earlier copy, and the stamps have one-second resolution, so a
    // taken name gets "-2", then "-3" and so on.
    if (std::filesystem::exists(aside, error)) continue;
    std::filesystem::rename(file, aside, error);
    if (error) {
      return std::unexpected("Failed to keep the unreadable " + file.filename().string() +
                             " aside: " + error.message());
    }
    return aside;
  }
}

}  // namespace

std::string corrupt_file_name(const std::string& name, std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return name + ".corrupt-" + stamp;
}

std::expected<Json, std::string> read_store_file(const std::filesystem::path& file) {
  auto content = read_file_if_present(file);
  if (!content) return std::unexpected(content.error());
  if (!content->has_value()) return Json::object();
  Json members = Json::parse(**content, nullptr, /*allow_exceptions=*/false);
  // Valid JSON of another kind, such as [1], is treated like broken text, and so is an empty file.
  if (!members.is_discarded() && members.is_object()) return members;
  auto aside = keep_aside(file);
  // Failing here instead of starting empty keeps a later save from overwriting the old content.
  if (!aside) return std::unexpected(aside.error());
  logging::warning("Unreadable settings file " + file.filename().string() + " was kept as " +
                   aside->filename().string() + "; starting empty");
  return Json::object();
}

std::expected<void, std::string> write_store_file(const std::filesystem::path& file,
                                                  const Json& members) {
  if (auto created = create_private_directories(file.parent_path()); !created) return created;
  // Invalid UTF-8 in a text is written as U+FFFD; by default dump() would throw.
  const std::string text = members.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  return write_file_atomically(file, text, 0600);
}

}  // namespace sonorix::host
