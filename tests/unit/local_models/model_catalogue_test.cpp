// The built-in catalogue, the test catalogue and the names the page may hand over.

#include "local_models/model_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "local_engine/model_file_name.h"
#include "local_models_fixtures.h"

namespace sonorix::local_models {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks where the list of models comes from and which file names may be used with it. The
// built-in catalogue is held to fixed ids, addresses and sums, while a test catalogue is JSON that
// must stay on this machine and is refused whole at the first broken rule. catalogue_for_run
// chooses between the two by its flag and an environment variable. That variable belongs to the
// whole process, so the test that sets it also clears it.
TEST(ModelCatalogue, ListsThePublishedModelsInOrderWithUniqueFilesAndPinnedSums) {
  std::vector<std::string> ids;
  std::set<std::string> files;
  for (const CatalogueModel& model : builtin_catalogue()) {
    SCOPED_TRACE(model.id);
    ids.push_back(model.id);
    EXPECT_EQ(model.file, "ggml-" + model.id + ".bin");
    // insert tells whether the name was new, so a file listed twice fails here.
    EXPECT_TRUE(files.insert(model.file).second);
    EXPECT_EQ(model.url, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/" + model.file);
    // A SHA-1 in hex has 40 digits. Lower case is required as well.
    EXPECT_EQ(model.sha1.size(), 40u);
    EXPECT_EQ(model.sha1.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(model.multilingual, !model.id.ends_with(".en"));
    EXPECT_THAT(model.name, HasSubstr(model.multilingual ? "(multilingual)" : "(English)"));
    EXPECT_TRUE(local_engine::is_bare_file_name(model.file));
  }
  EXPECT_THAT(ids, ElementsAre("tiny.en", "base.en", "small.en", "tiny", "base", "small"));
  // The default model must be one that the catalogue can download.
  EXPECT_TRUE(files.contains(std::string(kDefaultModelFile)));
  EXPECT_EQ(find_model(builtin_catalogue(), "base.en")->name, "Base (English)");
  EXPECT_EQ(find_model(builtin_catalogue(), "small")->name, "Small (multilingual)");
  EXPECT_EQ(find_model(builtin_catalogue(), "base.en")->sha1,
            "137c40403d78fd54d454da0f9bd998f78703390c");
  // 142 MiB, which is 148,897,792 bytes.
  EXPECT_EQ(find_model(builtin_catalogue(), "base.en")->size_bytes, 142u * 1024 * 1024);
  EXPECT_EQ(find_model(builtin_catalogue(), "large"), nullptr);
}

// Joins the texts without escaping them, so an argument must hold no quote or backslash. The
// default sum has the right form but belongs to no file, which is enough where nothing is
// downloaded.
std::string entry(const std::string& id, const std::string& file, const std::string& url,
                  const std::string& sha1 = std::string(40, 'a')) {
  return R"({"id":")" + id + R"(","file":")" + file + R"(","name":"Test","url":")" + url +
         R"(","sizeBytes":1000,"sha1":")" + sha1 + R"(","multilingual":false})";
}

TEST(ModelCatalogue, ATestCatalogueOnThisMachineIsRead) {
  const auto models = parse_test_catalogue(
      "[" + entry("tiny.en", "ggml-tiny.en.bin", "http://127.0.0.1:8123/m/ggml-tiny.en.bin") + "," +
      entry("base", "model-b.bin", "http://localhost:9/b") + "]");
  ASSERT_TRUE(models) << models.error();
  ASSERT_EQ(models->size(), 2u);
  EXPECT_EQ((*models)[0].url, "http://127.0.0.1:8123/m/ggml-tiny.en.bin");
  // The JSON has no size name; it is derived from the id, so "tiny.en" gives "tiny".
  EXPECT_EQ((*models)[0].size_name, "tiny");
  // Unlike in the built-in list, the file need not be named after the id.
  EXPECT_EQ((*models)[1].file, "model-b.bin");
  EXPECT_EQ((*models)[1].size_bytes, 1000u);
}

TEST(ModelCatalogue, ATestCatalogueIsRefusedWhenItCouldReachBeyondThisMachineOrIsBroken) {
  const std::string local = "http://127.0.0.1:1/m.bin";
  struct Case {
    std::string json;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"[" + entry("a", "a.bin", "https://huggingface.co/x/a.bin") + "]", "not on this machine"},
      {"[" + entry("a", "a.bin", "https://127.0.0.1:1/a.bin") + "]", "not on this machine"},
      {"[" + entry("a", "a.bin", "http://127.0.0.1.example.com/a.bin") + "]",
       "not on this machine"},
      {"[" + entry("a", "a.bin", local) + "," + entry("a", "b.bin", local) + "]", "comes twice"},
      {"[" + entry("a", "a.bin", local) + "," + entry("b", "a.bin", local) + "]", "comes twice"},
      {"[" + entry("a", "../a.bin", local) + "]", "not a bare file name"},
      {"[" + entry("a", ".hidden", local) + "]", "not a bare file name"},
      {"[" + entry("a", "a.bin", local, "ABCDEF") + "]", "sha1"},
      {R"([{"id":"a","file":"a.bin"}])", "incomplete"},
      {R"({"id":"a"})", "not a JSON array"},
      {"not json", "not a JSON array"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.json);
    const auto models = parse_test_catalogue(test.json);
    ASSERT_FALSE(models);
    EXPECT_THAT(models.error(), HasSubstr(test.says));
  }
}

TEST(ModelCatalogue, TheTestCatalogueVariableCountsOnlyInAutomationRuns) {
  testing::ScratchFolder folder;
  const auto file = folder.path() / "catalogue.json";
  testing::write_file(file, "[" + entry("tiny", "t.bin", "http://127.0.0.1:5/t.bin") + "]");
  ::setenv("SONORIX_TEST_MODEL_CATALOGUE", file.c_str(), 1);

  const auto automated = catalogue_for_run(true);
  ASSERT_TRUE(automated) << automated.error();
  ASSERT_EQ(automated->size(), 1u);
  EXPECT_EQ(automated->front().file, "t.bin");

  // The variable is still set here, but without the automation flag the built-in list is used.
  const auto ordinary = catalogue_for_run(false);
  ASSERT_TRUE(ordinary);
  EXPECT_EQ(ordinary->size(), builtin_catalogue().size());

  testing::write_file(file, "[" + entry("tiny", "t.bin", "https://example.com/t.bin") + "]");
  // A refused test catalogue is an error and does not fall back to the built-in list, which would
  // send an automated run to the real server. The same goes for a missing file below.
  EXPECT_FALSE(catalogue_for_run(true));
  ::setenv("SONORIX_TEST_MODEL_CATALOGUE", (folder.path() / "missing.json").c_str(), 1);
  EXPECT_FALSE(catalogue_for_run(true));
  ::unsetenv("SONORIX_TEST_MODEL_CATALOGUE");
  // With the variable cleared, an automation run gets the built-in list as well.
  EXPECT_EQ(catalogue_for_run(true)->size(), builtin_catalogue().size());
}

TEST(ModelFileName, OnlyBareVisibleNamesAreAccepted) {
  // Spaces, a single letter and the .part ending are all fine.
  for (const char* name : {"ggml-base.en.bin", "my model.bin", "x", "ggml-base.en.bin.part"})
    EXPECT_TRUE(local_engine::is_bare_file_name(name)) << name;
  // Besides path parts and hidden names, a backslash and a line break are refused too.
  for (const char* name : {"", ".", "..", ".hidden.bin", "../ggml.bin", "a/b.bin", "/etc/passwd",
                           "a\\b.bin", "line\nbreak.bin"})
    EXPECT_FALSE(local_engine::is_bare_file_name(name)) << name;
  // Each character is allowed, so it is the length of 256 that is refused.
  EXPECT_FALSE(local_engine::is_bare_file_name(std::string(256, 'a')));
}

}  // namespace
}  // namespace sonorix::local_models
