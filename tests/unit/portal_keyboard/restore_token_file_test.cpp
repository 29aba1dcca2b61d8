#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/linux/portal_restore_token_file.h"

namespace sonorix::platform::portal {
namespace {

// The portal's grant outlives the run only through this file: a later token replaces the spent
// one, and nobody else on the machine may read it.
TEST(RestoreTokenFile, KeepsTheLatestTokenPrivatelyInFoldersItMakes) {
  const auto root = std::filesystem::temp_directory_path() /
                    ("sonorix-restore-token-" + std::to_string(::getpid()));
  const auto file = root / "state" / "sonorix" / "token";
  std::filesystem::remove_all(root);
  EXPECT_EQ(read_restore_token(file), std::nullopt);

  ASSERT_TRUE(store_restore_token(file, "2f1c0f66-0000-4000-8000-000000000001").has_value());
  ASSERT_TRUE(store_restore_token(file, "2f1c0f66-0000-4000-8000-000000000002").has_value());
  EXPECT_EQ(read_restore_token(file), "2f1c0f66-0000-4000-8000-000000000002");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace sonorix::platform::portal
