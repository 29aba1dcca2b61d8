// A save that dies or fails half-way must leave the previous file whole. The child process
// limits its own file size, so the write of the new content stops part-way: by default the
// kernel then kills it with SIGXFSZ (a crash mid-save); with SIGXFSZ ignored the write fails
// with EFBIG instead (a failing disk).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "host/facilities/settings_stores.h"
#include "temp_folder.h"

namespace sonorix::host {
namespace {

using testing::read_text;
using testing::TempFolder;

Json args(Json extra = Json::object()) {
  extra["path"] = "settings.json";
  return extra;
}

enum class ChildEnd { KilledMidWrite, WriteFails };

// Runs in the child: grows the store past the size limit and saves. Exit code 0 means the save
// reported the failure it should have.
[[noreturn]] void save_beyond_limit(const std::filesystem::path& data_dir, ChildEnd end) {
  if (end == ChildEnd::WriteFails) std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{8192, 8192};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  SettingsStores stores(data_dir);
  (void)stores.handle("set", args({{"key", "history"}, {"value", std::string(100000, 'x')}}));
  auto saved = stores.handle("save", args());
  const bool reported =
      !saved.has_value() && saved.error().find("File too large") != std::string::npos;
  ::_exit(reported ? 0 : 1);
}

TEST(SettingsStoreCrash, InterruptedSaveLeavesThePreviousFileWhole) {
  for (ChildEnd end : {ChildEnd::KilledMidWrite, ChildEnd::WriteFails}) {
    TempFolder temp;
    {
      SettingsStores stores(temp.path());
      ASSERT_TRUE(stores.handle("set", args({{"key", "language"}, {"value", "de"}})).has_value());
      ASSERT_TRUE(stores.handle("save", args()).has_value());
    }
    const std::string before = read_text(temp.path() / "settings.json");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_beyond_limit(temp.path(), end);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    if (end == ChildEnd::KilledMidWrite) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save must be reported";
      std::size_t files = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.path())) {
        ++files;
      }
      EXPECT_EQ(files, 1u) << "the temporary file is removed";
    }
    EXPECT_EQ(read_text(temp.path() / "settings.json"), before);
    SettingsStores reopened(temp.path());
    EXPECT_EQ(reopened.handle("get", args({{"key", "language"}})), Json("de"));
  }
}

}  // namespace
}  // namespace sonorix::host
