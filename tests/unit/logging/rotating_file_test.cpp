#include "logging/rotating_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sonorix::logging {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RotatingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder =
        fs::temp_directory_path() /
        ("sonorix-rotation-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
};

TEST_F(RotatingFileTest, MakesTheFolderAndAppendsToWhatIsThere) {
  const fs::path file = folder / "state" / "sonorix" / "sonorix.log";
  {
    auto log = RotatingFile::open(file, 1000);
    ASSERT_TRUE(log) << log.error();
    ASSERT_TRUE(log->append("one\n"));
  }
  auto again = RotatingFile::open(file, 1000);
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->append("two\n"));
  EXPECT_EQ(read(file), "one\ntwo\n");
  EXPECT_FALSE(fs::exists(again->previous_path()));
}

// At the limit the full file becomes <name>.1, replacing the one before; a line never straddles
// the two files, and no third file appears.
TEST_F(RotatingFileTest, KeepsOneFullFileBesideTheCurrentOne) {
  const fs::path file = folder / "sonorix.log";
  auto log = RotatingFile::open(file, 10);
  ASSERT_TRUE(log);
  const char* lines[] = {"aaaa\n", "bbbb\n", "cccc\n", "dddd\n", "eeeeeeeeeeeeeeee\n", "ffff\n"};
  for (const char* line : lines) ASSERT_TRUE(log->append(line));

  EXPECT_EQ(read(file), "ffff\n");
  EXPECT_EQ(read(log->previous_path()), "eeeeeeeeeeeeeeee\n")
      << "a line longer than the limit gets a file of its own";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
  EXPECT_THAT(files, ::testing::UnorderedElementsAre("sonorix.log", "sonorix.log.1"));
}

TEST_F(RotatingFileTest, AFileAlreadyFullFromAnEarlierRunIsRotatedBeforeTheFirstLine) {
  const fs::path file = folder / "sonorix.log";
  fs::create_directories(folder);
  std::ofstream(file) << std::string(20, 'x') << '\n';
  std::ofstream(folder / "sonorix.log.1") << "oldest\n";
  auto log = RotatingFile::open(file, 16);
  ASSERT_TRUE(log);
  ASSERT_TRUE(log->append("new\n"));
  EXPECT_EQ(read(file), "new\n");
  EXPECT_EQ(read(log->previous_path()), std::string(20, 'x') + "\n");
}

TEST_F(RotatingFileTest, AFolderThatCannotBeMadeIsAReason) {
  fs::create_directories(folder);
  std::ofstream(folder / "a-file") << "not a folder\n";
  auto log = RotatingFile::open(folder / "a-file" / "sonorix" / "sonorix.log", 1000);
  ASSERT_FALSE(log);
  EXPECT_FALSE(log.error().empty());
}

}  // namespace
}  // namespace sonorix::logging
