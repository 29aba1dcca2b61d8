/*
 * Drives SettingsStores through the same string-named operations a page uses, and checks both the
 * answers and the files left on disk. A store is read from its file when first needed, changed in
 * memory, and written by save; reload drops the memory copy and reads the file again. The tests
 * also cover what surrounds that cycle: private modes, two threads at once, damaged or unreadable
 * files, refused names and bad arguments. Folder listings are compared whole, so a stray temporary
 * file makes a test fail.
 */
#include "host/facilities/settings_stores.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "host/facilities/settings_file.h"
#include "temp_folder.h"

namespace sonorix::host {
namespace {

using testing::read_text;
using testing::TempFolder;
using testing::write_text;

const std::string kFile = "settings.json";

// The arguments are taken by value, so the caller's object stays unchanged. A path already in them
// is overwritten.
Json with_path(Json args, const std::string& path = kFile) {
  args["path"] = path;
  return args;
}

std::vector<std::string> folder_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives names in no fixed order, so they are sorted to be comparable. Names
  // with a leading dot are listed too, which is how a leftover temporary file would show.
  std::sort(names.begin(), names.end());
  return names;
}

// The order of the members matters: data_dir is built from temp and stores from data_dir, and on
// destruction the stores go before the folder they use. GoogleTest makes a new fixture for each
// test, so no state carries over. Nothing creates data_dir up front.
class SettingsStoresTest : public ::testing::Test {
 protected:
  TempFolder temp;
  std::filesystem::path data_dir = temp.path() / "share" / "com.sonorix.app";
  SettingsStores stores{data_dir};

  Json call(const std::string& op, const Json& args = Json::object()) {
    auto result = stores.handle(op, with_path(args));
    // The message is evaluated only when the check fails, so error() is not read from a result
    // that holds a value. After a failure the caller gets "<error>" and the test goes on to report
    // its own mismatch.
    EXPECT_TRUE(result.has_value()) << op << ": " << result.error();
    return result.value_or(Json("<error>"));
  }
};

TEST_F(SettingsStoresTest, OperationsWorkOnOneInMemoryCopyUntilSaved) {
  const Json nested = {{"text", "hello"}, {"at", 1734239000}};
  struct Step {
    const char* op;
    Json args;
    Json expected;
  };
  // The steps run in order on one store, and later ones rely on earlier ones. get_store gives null
  // until load has opened the file. A null value still counts as present, as "stale" shows. Keys
  // come back sorted, not in the order they were set. The single save writes "history" and
  // "language", so the first reload loses "unsaved". clear and reset empty only the memory copy,
  // and the reload after each brings the saved members back.
  const std::vector<Step> steps = {
      {"get_store", Json::object(), nullptr},
      {"load", Json::object(), nullptr},
      {"get_store", Json::object(), kFile},
      {"length", Json::object(), 0},
      {"get", {{"key", "language"}}, nullptr},
      {"set", {{"key", "language"}, {"value", ""}}, nullptr},
      {"set", {{"key", "history"}, {"value", Json::array({nested})}}, nullptr},
      {"set", {{"key", "stale"}, {"value", nullptr}}, nullptr},
      {"has", {{"key", "stale"}}, true},
      {"has", {{"key", "theme"}}, false},
      {"get", {{"key", "language"}}, ""},
      {"keys", Json::object(), {"history", "language", "stale"}},
      {"values", Json::object(), {Json::array({nested}), "", nullptr}},
      {"entries", Json::object(),
       Json::array({Json::array({"history", Json::array({nested})}), Json::array({"language", ""}),
                    Json::array({"stale", nullptr})})},
      {"delete", {{"key", "stale"}}, true},
      {"delete", {{"key", "stale"}}, false},
      {"length", Json::object(), 2},
      {"save", Json::object(), nullptr},
      {"set", {{"key", "unsaved"}, {"value", 1}}, nullptr},
      {"reload", Json::object(), nullptr},
      {"keys", Json::object(), {"history", "language"}},
      {"clear", Json::object(), nullptr},
      {"length", Json::object(), 0},
      {"reload", Json::object(), nullptr},
      {"reset", Json::object(), nullptr},
      {"entries", Json::object(), Json::array()},
      {"reload", Json::object(), nullptr},
      {"get", {{"key", "history"}}, Json::array({nested})},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(call(step.op, step.args), step.expected) << step.op << " " << step.args.dump();
  }

  // The file still holds what the one save wrote, although clear and reset ran after it.
  EXPECT_EQ(Json::parse(read_text(data_dir / kFile)),
            (Json{{"history", Json::array({nested})}, {"language", ""}}));
  SettingsStores restarted(data_dir);
  EXPECT_EQ(restarted.handle("get", with_path({{"key", "history"}})), Json::array({nested}));
}

TEST_F(SettingsStoresTest, FirstSaveCreatesAPrivateFolderAndFile) {
  EXPECT_FALSE(std::filesystem::exists(data_dir));
  call("set", {{"key", "theme"}, {"value", "dark"}});
  EXPECT_FALSE(std::filesystem::exists(data_dir)) << "set stays in memory";
  call("save");

  struct stat folder {
  }, file{};
  ASSERT_EQ(::stat(data_dir.c_str(), &folder), 0);
  ASSERT_EQ(::stat((data_dir / kFile).c_str(), &file), 0);
  // st_mode also holds the file type, so the mask keeps just the permission bits. 0700 and 0600
  // leave group and others without access.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder_names(data_dir), std::vector<std::string>{kFile}) << "no temporary file left";
}

TEST_F(SettingsStoresTest, EachFileIsItsOwnStore) {
  call("set", {{"key", "a"}, {"value", 1}});
  // The member set in settings.json must not show up under another file name, and a file that does
  // not exist reads as an empty store.
  auto other = stores.handle("keys", with_path(Json::object(), "other.json"));
  EXPECT_EQ(other, Json::array());
}

// Both threads change and save the same store. The prefixes keep their keys apart, so 2 * 40 = 80
// members must be on disk at the end; a save that wrote an outdated copy last would lose some.
TEST_F(SettingsStoresTest, TwoCallersSavingConcurrentlyKeepEveryMember) {
  constexpr int kWrites = 40;
  auto caller = [this](const std::string& prefix) {
    for (int i = 0; i < kWrites; ++i) {
      const Json set_args = with_path({{"key", prefix + std::to_string(i)}, {"value", i}});
      // A failed ASSERT returns from the lambda only, so that thread stops early while the other
      // one runs on and both can still be joined.
      ASSERT_TRUE(stores.handle("set", set_args).has_value());
      auto saved = stores.handle("save", with_path(Json::object()));
      ASSERT_TRUE(saved.has_value()) << saved.error();
    }
  };
  std::thread settings_model(caller, "setting");
  std::thread history(caller, "history");
  settings_model.join();
  history.join();

  const Json on_disk = Json::parse(read_text(data_dir / kFile));
  EXPECT_EQ(on_disk.size(), 2u * kWrites);
  for (int i = 0; i < kWrites; ++i) {
    // The default of -1 is never a written value, so a missing member cannot pass for a stored
    // one.
    EXPECT_EQ(on_disk.value("setting" + std::to_string(i), -1), i);
    EXPECT_EQ(on_disk.value("history" + std::to_string(i), -1), i);
  }
  EXPECT_EQ(folder_names(data_dir), std::vector<std::string>{kFile});
}

TEST_F(SettingsStoresTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
  // The samples are cut-off JSON, an empty file, valid JSON that is not an object (an array and a
  // string), and bytes that are not UTF-8.
  for (const char* corrupt : {"{\"history\": [1, 2", "", "[1, 2]", "\"text\"", "\xff\xfe"}) {
    TempFolder folder;
    write_text(folder.path() / kFile, corrupt);
    SettingsStores fresh(folder.path());

    // This first operation is what reads the file. It succeeds with an empty store and moves the
    // damaged file to a new name, so the folder then holds that one name and the save below cannot
    // overwrite the old content.
    EXPECT_EQ(fresh.handle("length", with_path(Json::object())), Json(0)) << corrupt;
    auto names = folder_names(folder.path());
    ASSERT_EQ(names.size(), 1u) << corrupt;
    EXPECT_TRUE(names[0].starts_with("settings.json.corrupt-")) << names[0];
    EXPECT_EQ(read_text(folder.path() / names[0]), corrupt);

    ASSERT_TRUE(fresh.handle("set", with_path({{"key", "k"}, {"value", 1}})).has_value());
    ASSERT_TRUE(fresh.handle("save", with_path(Json::object())).has_value());
    EXPECT_EQ(read_text(folder.path() / names[0]), corrupt) << "the kept copy survives a save";
    EXPECT_EQ(Json::parse(read_text(folder.path() / kFile)), (Json{{"k", 1}}));
  }
}

// The kept name carries whole seconds, so two reloads this close together normally ask for the
// same one. Two files at the end mean the second did not replace the first.
TEST_F(SettingsStoresTest, CorruptFilesInTheSameSecondGetDistinctNames) {
  std::filesystem::create_directories(data_dir);
  write_text(data_dir / kFile, "{");
  call("reload");
  write_text(data_dir / kFile, "}");
  call("reload");
  EXPECT_EQ(folder_names(data_dir).size(), 2u);
}

TEST(CorruptFileName, CarriesTheUtcTimestamp) {
  const auto when = std::chrono::sys_days{std::chrono::December / 15 / 2026} +
                    std::chrono::hours(5) + std::chrono::minutes(1) + std::chrono::seconds(2);
  EXPECT_EQ(corrupt_file_name("settings.json", when), "settings.json.corrupt-20261215T050102Z");
}

TEST_F(SettingsStoresTest, FileThatCannotBeReadIsAnErrorAndStaysUntouched) {
  // A folder in the file's place makes reading fail whatever rights the user running the test has.
  // Unlike damaged content, this is reported as an error and nothing is renamed; save fails as
  // well, so the store does not write over something it could not read.
  std::filesystem::create_directories(data_dir / kFile);
  auto result = stores.handle("get", with_path({{"key", "a"}}));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Failed to read settings.json: not a file");
  EXPECT_TRUE(std::filesystem::is_directory(data_dir / kFile));
  EXPECT_FALSE(stores.handle("save", with_path(Json::object())).has_value());
}

TEST_F(SettingsStoresTest, OnlyPlainFileNamesAreAccepted) {
  std::filesystem::create_directories(data_dir);
  // The list covers empty and dot names, separators of both kinds, control characters, a leading
  // dot and excess length. The explicit length of 3 keeps the zero byte inside the string, and 256
  // characters is one more than a Linux file name may have.
  const std::vector<std::string> refused = {"",
                                            ".",
                                            "..",
                                            "../settings.json",
                                            "../../escape.json",
                                            "/etc/passwd",
                                            "a/b.json",
                                            "sub/../x.json",
                                            "a\\b.json",
                                            std::string("x\0y", 3),
                                            "x\ny",
                                            ".hidden",
                                            ".settings.json.tmp-AbCdEf",
                                            "..json",
                                            std::string(256, 'a')};
  for (const auto& path : refused) {
    for (const char* op : {"load", "set", "save", "reload"}) {
      // The same key and value go to all four operations, so the path is the only thing left to
      // refuse.
      auto result = stores.handle(op, {{"path", path}, {"key", "k"}, {"value", 1}});
      ASSERT_FALSE(result.has_value()) << op << " " << path;
      EXPECT_EQ(result.error(), "Invalid store path: only a plain file name is allowed");
    }
  }
  // The three listings cover the places the relative names could reach: "../settings.json" would
  // land in "share" and "../../escape.json" in the temporary folder itself.
  EXPECT_TRUE(std::filesystem::is_empty(data_dir));
  EXPECT_EQ(folder_names(data_dir.parent_path()), std::vector<std::string>{"com.sonorix.app"});
  EXPECT_EQ(folder_names(temp.path()), std::vector<std::string>{"share"});
  // Dots inside a name are fine; it is the leading one that is refused.
  EXPECT_TRUE(stores.handle("load", with_path(Json::object(), "settings.v2.json")).has_value());
}

TEST_F(SettingsStoresTest, BadArgumentsGiveClearErrors) {
  struct Case {
    const char* op;
    Json args;
    std::string error;
  };
  // The path is checked before the key, so a get without arguments complains about the path. An
  // array instead of an object counts as a missing path. A null key is a wrong type and not a
  // missing key, while a missing value is an error although a null value may be stored.
  const std::vector<Case> cases = {
      {"get", Json::object(),
       "invalid args `path` for command `get`: command get missing required key path"},
      {"get",
       {{"path", 5}},
       "invalid args `path` for command `get`: invalid type: integer `5`, expected a string"},
      {"load", Json::array(),
       "invalid args `path` for command `load`: command load missing required key path"},
      {"get",
       {{"path", kFile}},
       "invalid args `key` for command `get`: command get missing required key key"},
      {"has",
       {{"path", kFile}, {"key", nullptr}},
       "invalid args `key` for command `has`: invalid type: null, expected a string"},
      {"set",
       {{"path", kFile}, {"key", "k"}},
       "invalid args `value` for command `set`: command set missing required key value"},
      {"rename", {{"path", kFile}}, "Unknown settings store operation: rename"},
  };
  for (const auto& c : cases) {
    auto result = stores.handle(c.op, c.args);
    ASSERT_FALSE(result.has_value()) << c.op << " " << c.args.dump();
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(SettingsStoresDefaults, DataFolderFollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // The text is copied because setenv may invalidate what getenv returned. After that, saved
  // serves only to tell whether the variable was set.
  const std::string previous = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(SettingsStores::default_data_dir(), "/srv/data/com.sonorix.app");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and the folder falls back to
  // .local/share.
  EXPECT_EQ(SettingsStores::default_data_dir().filename(), "com.sonorix.app");
  EXPECT_TRUE(
      SettingsStores::default_data_dir().string().ends_with("/.local/share/com.sonorix.app"));
  // The environment belongs to the whole process, so later tests would see the change. A variable
  // that was absent is removed again rather than left empty.
  if (saved) {
    ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace sonorix::host
