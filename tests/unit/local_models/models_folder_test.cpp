// The models folder and the import of a model file the user has, with the engine's real check.

#include "local_models/models_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "local_engine/model_file_check.h"
#include "local_models/model_file_import.h"
#include "local_models_fixtures.h"

namespace sonorix::local_models {
namespace {

using namespace testing;  // the fixtures
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;

const fs::path kTestModels = SONORIX_TEST_MODELS_DIR;

std::expected<CheckedModelFile, std::string> engine_check(const fs::path& file) {
  auto facts = local_engine::check_model_file(file);
  if (!facts) return std::unexpected(facts.error());
  return CheckedModelFile{.multilingual = facts->multilingual, .size_name = facts->size_name};
}

TEST(ModelsFolder, ListsItsFilesAndTheSpaceTheyTake) {
  ScratchFolder scratch;
  const ModelsFolder folder(scratch.path() / "models");
  EXPECT_TRUE(folder.files().empty());  // not created yet
  EXPECT_EQ(folder.disk_used(), 0u);
  EXPECT_TRUE(folder.free_bytes().has_value());  // of the parent that exists

  ASSERT_TRUE(folder.create());
  write_file(folder.path() / "ggml-tiny.bin", std::string(300, 'x'));
  write_file(folder.path() / "ggml-base.bin.part", std::string(200, 'x'));
  write_file(folder.path() / ".hidden", "x");
  fs::create_directory(folder.path() / "sub");
  EXPECT_THAT(folder.files(), ElementsAre(Field(&FolderFile::name, "ggml-base.bin.part"),
                                          Field(&FolderFile::name, "ggml-tiny.bin")));
  EXPECT_EQ(folder.disk_used(), 500u);
  EXPECT_EQ(folder.size_of("ggml-tiny.bin"), 300u);
  EXPECT_EQ(folder.size_of("ggml-small.bin"), std::nullopt);
  EXPECT_EQ(folder.size_of("sub"), std::nullopt);
  EXPECT_GT(folder.free_bytes().value_or(0), 0u);
}

TEST(ModelsFolder, DeletesAFileWithItsPartialDownloadAndRefusesAnythingButABareName) {
  ScratchFolder scratch;
  const ModelsFolder folder(scratch.path() / "models");
  ASSERT_TRUE(folder.create());
  write_file(folder.path() / "ggml-base.bin", "model");
  write_file(folder.path() / "ggml-base.bin.part", "part");
  write_file(scratch.path() / "outside.bin", "keep");

  EXPECT_TRUE(folder.remove("ggml-base.bin"));
  EXPECT_TRUE(folder.files().empty());
  EXPECT_TRUE(folder.remove("ggml-base.bin"));  // already gone: no error
  for (const char* name : {"../outside.bin", "", "..", ".", "/etc/hostname", "sub/x.bin"}) {
    SCOPED_TRACE(name);
    const auto removed = folder.remove(name);
    ASSERT_FALSE(removed);
    EXPECT_THAT(removed.error(), HasSubstr("is not the name of a model file"));
  }
  EXPECT_EQ(read_file(scratch.path() / "outside.bin"), "keep");
}

TEST(ModelFileImport, CopiesACheckedModelInUnderItsOwnName) {
  ScratchFolder scratch;
  const ModelsFolder folder(scratch.path() / "models");
  const fs::path source = kTestModels / "english-script.bin";
  const auto added = import_model_file(folder, source, engine_check);
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(*added, "english-script.bin");
  EXPECT_EQ(read_file(folder.path() / "english-script.bin"), read_file(source));
  EXPECT_FALSE(fs::exists(folder.path() / "english-script.bin.part"));

  // The same file again, from the folder itself: nothing to do.
  EXPECT_EQ(import_model_file(folder, folder.path() / "english-script.bin", engine_check), added);
  // Another file of that name does not replace it.
  write_file(scratch.path() / "english-script.bin", read_file(kTestModels / "english-f16.bin"));
  const auto clash = import_model_file(folder, scratch.path() / "english-script.bin", engine_check);
  ASSERT_FALSE(clash);
  EXPECT_THAT(clash.error(), HasSubstr("already has a file named english-script.bin"));
  EXPECT_EQ(read_file(folder.path() / "english-script.bin"), read_file(source));
}

TEST(ModelFileImport, RefusesWhatTheCheckRefusesOrIsNoFileWithNothingCopied) {
  ScratchFolder scratch;
  const ModelsFolder folder(scratch.path() / "models");
  const std::string model = read_file(kTestModels / "english-script.bin");
  write_file(scratch.path() / "truncated.bin", model.substr(0, model.size() / 2));
  write_file(scratch.path() / "noise.bin", random_bytes(5000));
  write_file(scratch.path() / "x.bin.part", model);
  struct Case {
    fs::path source;
    std::string says;
  };
  const std::vector<Case> cases = {
      {scratch.path() / "truncated.bin", ""},  // the check's own sentence
      {scratch.path() / "noise.bin", "not a whisper model file"},
      {scratch.path() / "missing.bin", "There is no file at"},
      {scratch.path(), "There is no file at"},
      {scratch.path() / "x.bin.part", "cannot be named"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.source);
    const auto added = import_model_file(folder, test.source, engine_check);
    ASSERT_FALSE(added);
    EXPECT_THAT(added.error(), HasSubstr(test.says));
    if (test.source.filename() == "truncated.bin") {
      EXPECT_EQ(added.error(), local_engine::check_model_file(test.source).error());
    }
  }
  EXPECT_TRUE(folder.files().empty());
}

}  // namespace
}  // namespace sonorix::local_models
