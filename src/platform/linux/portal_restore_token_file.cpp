/*
 * Keeps a restore token as one line of text, trimmed when read and replaced as a whole when
 * written.
 */
#include "platform/linux/portal_restore_token_file.h"

#include "platform/linux/portal_glib.h"

namespace sonorix::platform::portal {

// A missing file, an unreadable one and one holding only whitespace all give nothing.
std::optional<std::string> read_restore_token(const std::filesystem::path& file) {
  gchar* raw = nullptr;
  if (!g_file_get_contents(file.c_str(), &raw, nullptr, nullptr)) return std::nullopt;
  GCharPtr contents(raw);
  std::string token = g_strstrip(contents.get());
  if (token.empty()) return std::nullopt;
  return token;
}

std::expected<void, std::string> store_restore_token(const std::filesystem::path& file,
                                                     std::string_view token) {
  const auto folder = file.parent_path();
  // A bare file name has no parent to make. Folders that exist count as success and keep their
  // permissions.
  if (!folder.empty() && g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return std::unexpected("cannot make the folder " + folder.string());
  const std::string contents = std::string(token) + "\n";
  GError* raw_error = nullptr;
  // The consistent and durable flags have GLib replace the file in one step and sync it, so a
  // crash does not leave half a token.
  const bool stored =
      g_file_set_contents_full(file.c_str(), contents.data(), static_cast<gssize>(contents.size()),
                               static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                                  G_FILE_SET_CONTENTS_DURABLE),
                               0600, &raw_error);
  GErrorPtr error(raw_error);
  if (!stored) return std::unexpected(std::string(error->message));
  return {};
}

}  // namespace sonorix::platform::portal
