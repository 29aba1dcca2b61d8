// Opens URLs through the desktop's real application database: a stand-in handler registered
// in a private XDG data folder records every URI it is started with.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "host/facilities/url_opener.h"
#include "temp_folder.h"

namespace sonorix::host {
namespace {

using testing::read_text;
using testing::TempFolder;
using testing::write_text;

class RealLaunch : public ::testing::Test {
 protected:
  // Runs before the first GLib call of this process, which fixes the XDG folders it uses.
  void SetUp() override {
    const auto data = temp.path() / "data";
    const auto config = temp.path() / "config";
    std::filesystem::create_directories(data / "applications");
    std::filesystem::create_directories(config);

    const auto handler = temp.path() / "handler.sh";
    write_text(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
    std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
    write_text(data / "applications" / "sonorix-test-handler.desktop",
               "[Desktop Entry]\nType=Application\nName=Test handler\nNoDisplay=true\n"
               "Exec=" +
                   handler.string() +
                   " %u\n"
                   "MimeType=x-scheme-handler/https;x-scheme-handler/mailto;inode/directory;\n");
    write_text(config / "mimeapps.list",
               "[Default Applications]\n"
               "x-scheme-handler/https=sonorix-test-handler.desktop\n"
               "x-scheme-handler/mailto=sonorix-test-handler.desktop\n"
               "inode/directory=sonorix-test-handler.desktop\n");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }

  // The URIs the handler was started with, once `count` have arrived (the handler runs as its
  // own process, so the lines come in when it gets to them).
  std::vector<std::string> recorded(std::size_t count) {
    std::vector<std::string> lines;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
      lines.clear();
      std::istringstream text(read_text(record));
      for (std::string line; std::getline(text, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  TempFolder temp;
  std::filesystem::path record = temp.path() / "opened.txt";
};

TEST_F(RealLaunch, DefaultHandlersReceiveAllowedUrlsAndFolders) {
  UrlOpener opener;
  const auto item = temp.path() / "data" / "applications" / "sonorix-test-handler.desktop";
  EXPECT_EQ(opener.handle("open_url", {{"url", "https://example.com/keys?tab=1"}}), Json(nullptr));
  EXPECT_EQ(opener.handle("open_url", {{"url", "mailto:someone@example.com"}}), Json(nullptr));
  EXPECT_EQ(opener.handle("reveal_item_in_dir", {{"path", item.string()}}), Json(nullptr));
  auto refused = opener.handle("open_url", {{"url", "file:///etc/passwd"}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Not allowed to open url file:///etc/passwd");

  // GLib hands a local folder to a %u handler as its plain path.
  std::vector<std::string> expected = {"https://example.com/keys?tab=1",
                                       "mailto:someone@example.com", item.parent_path().string()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(recorded(expected.size()), expected);
}

}  // namespace
}  // namespace sonorix::host
