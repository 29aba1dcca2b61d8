/*
 * Checks how UrlOpener turns named operations with JSON arguments into launches, without starting
 * any real application. A RecordingLauncher stands in for the desktop: its function goes into the
 * opener's constructor, handle() is called, and the test then compares both the returned value and
 * the list of launched URIs. A success is a JSON null, and a refusal is an error text with nothing
 * launched. The reveal and log folder tests work on real folders in a TempFolder, since the
 * outcome depends on what exists on disk.
 */
#include "host/facilities/url_opener.h"

#include <gtest/gtest.h>

#include "host/facilities/url_policy.h"
#include "temp_folder.h"

namespace sonorix::host {
namespace {

struct RecordingLauncher {
  std::vector<std::string> launched;
  std::string failure;
  // The returned function holds a pointer to this object, so the launcher has to outlive the
  // opener; the tests declare it first for that reason. With failure set, each call returns that
  // text and records nothing.
  UriLauncher fn() {
    return [this](const std::string& uri) -> std::expected<void, std::string> {
      if (!failure.empty()) return std::unexpected(failure);
      launched.push_back(uri);
      return {};
    };
  }
};

TEST(UrlOpener, OpensOnlyWebMailAndPhoneUrls) {
  struct Case {
    std::string url;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"https://console.groq.com/keys", true},
      {"http://localhost:8080/v1", true},
      {"mailto:someone@example.com?subject=Hi%20there", true},
      {"tel:+15551234567", true},
      {"HTTPS://example.com", true},
      {"Mailto:a@example.com", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {" https://x", false},
      {"\thttps://x", false},
      {"https://x\n", false},
      {"https://exa mple.com", false},
      {std::string("https://x\0.evil", 15), false},
      {"https://ex\x7f"
       "ample.com",
       false},
      {"https://b\xc3\xbc"
       "cher.example",
       false},
      {"data:text/html,<script>1</script>", false},
      {"sonorix://localhost/index.html", false},
      {"ftp://example.com", false},
      {"https:/example.com", false},
      {"https:example.com", false},
      {"httpx://example.com", false},
      {"mailto", false},
      {"", false},
  };
  for (const auto& c : cases) {
    RecordingLauncher launcher;
    UrlOpener opener(launcher.fn());
    // The policy function and the opener are checked with the same URL, so the two cannot drift
    // apart.
    EXPECT_EQ(is_openable_url(c.url), c.allowed) << c.url;
    auto result = opener.handle("open_url", {{"url", c.url}});
    if (c.allowed) {
      EXPECT_EQ(result, Json(nullptr)) << c.url;
      EXPECT_EQ(launcher.launched, std::vector<std::string>{c.url});
    } else {
      ASSERT_FALSE(result.has_value()) << c.url;
      EXPECT_EQ(result.error(), "Not allowed to open url " + c.url);
      EXPECT_TRUE(launcher.launched.empty()) << c.url;
    }
  }
}

TEST(UrlOpener, LaunchFailuresAndBadArgumentsAreErrors) {
  RecordingLauncher launcher;
  // The failure stays set for the whole test. In the cases further down, a request that wrongly
  // reached the launcher would return this text instead of the expected argument error.
  launcher.failure = "No application is registered as handling this file";
  UrlOpener opener(launcher.fn());
  auto failed = opener.handle("open_url", {{"url", "https://example.com"}});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), launcher.failure);

  struct Case {
    const char* op;
    Json args;
    std::string error;
  };
  // A missing key, a value of the wrong type and an unknown operation each have their own wording.
  // open_path is refused although its argument is well formed.
  const std::vector<Case> cases = {
      {"open_url", Json::object(),
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"open_url",
       {{"url", true}},
       "invalid args `url` for command `open_url`: invalid type: boolean `true`, expected a "
       "string"},
      {"reveal_item_in_dir", Json::object(),
       "invalid args `path` for command `reveal_item_in_dir`: command reveal_item_in_dir missing "
       "required key path"},
      {"open_path", {{"path", "/"}}, "Unknown opener operation: open_path"},
  };
  for (const auto& c : cases) {
    auto result = opener.handle(c.op, c.args);
    ASSERT_FALSE(result.has_value()) << c.op;
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(UrlOpener, RevealOpensTheFolderHoldingAnExistingItem) {
  testing::TempFolder temp;
  std::filesystem::create_directories(temp.path() / "My Recordings");
  testing::write_text(temp.path() / "My Recordings" / "take.wav", "RIFF");
  // The temp path begins with a slash, which makes the usual three after "file:". It is joined
  // unescaped, so the expected URIs hold as long as the temp path needs no percent-encoding.
  const std::string folder_uri = "file://" + temp.path().string();
  struct Case {
    std::string path;
    std::string uri;
  };
  // What opens is the parent of the item: take.wav gives My%20Recordings, with the space encoded.
  // A trailing slash or a ".." step must not change which item is meant, so both of those
  // spellings give the temp folder. The root has no parent and opens itself.
  const std::vector<Case> cases = {
      {(temp.path() / "My Recordings" / "take.wav").string(), folder_uri + "/My%20Recordings"},
      {(temp.path() / "My Recordings/").string(), folder_uri},
      {(temp.path() / "My Recordings" / ".." / "My Recordings").string(), folder_uri},
      {"/", "file:///"},
  };
  for (const auto& c : cases) {
    RecordingLauncher launcher;
    UrlOpener opener(launcher.fn());
    EXPECT_EQ(opener.handle("reveal_item_in_dir", {{"path", c.path}}), Json(nullptr)) << c.path;
    EXPECT_EQ(launcher.launched, std::vector<std::string>{c.uri}) << c.path;
  }

  // A relative path, a missing file and an empty path all get the same refusal, which quotes the
  // path as sent.
  for (const std::string& refused :
       {std::string("relative/take.wav"), (temp.path() / "missing.wav").string(), std::string()}) {
    RecordingLauncher launcher;
    UrlOpener opener(launcher.fn());
    auto result = opener.handle("reveal_item_in_dir", {{"path", refused}});
    ASSERT_FALSE(result.has_value()) << refused;
    EXPECT_EQ(result.error(), "Cannot reveal " + refused + ": not an existing absolute path");
    EXPECT_TRUE(launcher.launched.empty());
  }
}

}  // namespace
}  // namespace sonorix::host

namespace sonorix::host {
namespace {

// The page can open the log folder and nothing else through it: any path it sends is ignored.
TEST(UrlOpener, OpenLogFolderOpensOnlyTheFolderItWasGiven) {
  testing::TempFolder temp;
  const auto folder = temp.path() / "state" / "sonorix";
  std::filesystem::create_directories(folder);
  RecordingLauncher launcher;
  UrlOpener opener(launcher.fn(), folder);
  EXPECT_EQ(opener.handle("open_log_folder", Json::object()), Json(nullptr));
  EXPECT_EQ(opener.handle("open_log_folder", {{"path", "/etc"}, {"url", "file:///etc"}}),
            Json(nullptr));
  const std::string uri = "file://" + folder.string();
  // Two requests, two launches of the same URI. The extra parentheses keep the macro from
  // splitting its arguments at the comma inside the braces.
  EXPECT_EQ(launcher.launched, (std::vector<std::string>{uri, uri}));

  // One recorder serves both refusals, so the last check covers the opener without a folder and
  // the one whose folder does not exist.
  RecordingLauncher nothing;
  EXPECT_EQ(UrlOpener(nothing.fn()).handle("open_log_folder", Json::object()),
            core::command_error("There is no log folder"));
  EXPECT_EQ(UrlOpener(nothing.fn(), temp.path() / "missing").handle("open_log_folder", {}),
            core::command_error("There is no log folder at " + (temp.path() / "missing").string()));
  EXPECT_TRUE(nothing.launched.empty());
}

}  // namespace
}  // namespace sonorix::host
