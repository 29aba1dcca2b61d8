// The data-control clipboard against headless sway, seen from wl-copy and wl-paste.
#include "platform/linux/wl_data_control_clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "clipboard_programs.h"

namespace sonorix::platform::wl {
namespace {

using testing::pasted_text;
using testing::wl_copy;
using testing::wl_paste;

constexpr const char* kHint = "x-kde-passwordManagerHint";

std::unique_ptr<Clipboard> make_clipboard() {
  auto made = make_wl_data_control_clipboard();
  if (!made) ADD_FAILURE() << made.error();
  return made ? std::move(*made) : nullptr;
}

// Longer than a pipe holds, so that serving and reading it takes several rounds.
std::string long_text() {
  std::string text;
  for (int line = 0; text.size() < (1 << 20); ++line)
    text += "line " + std::to_string(line) + " ✓\n";
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool contains(const std::vector<std::string>& items, const std::string& item) {
  return std::ranges::find(items, item) != items.end();
}

TEST(WlDataControlClipboardTest, OtherProgramsPasteTheWrittenText) {
  auto clipboard = make_clipboard();
  ASSERT_TRUE(clipboard);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"plain", "dictated"},
      {"UTF-8 with emoji", "Grüße 👋 — ✓"},
      {"several lines", "one\ntwo\n\nthree\n"},
      {"empty", ""},
      {"longer than a pipe holds", long_text()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(clipboard->write_text(c.text, ClipboardRetention::Regular).has_value());
    EXPECT_TRUE(wl_paste({"-n"}) == (testing::ProgramRun{0, c.text}));
    EXPECT_TRUE(clipboard->read_text() == c.text);
  }
}

TEST(WlDataControlClipboardTest, OnlyTransientTextCarriesThePasswordManagerHint) {
  auto clipboard = make_clipboard();
  ASSERT_TRUE(clipboard);
  for (auto retention : {ClipboardRetention::Transient, ClipboardRetention::Regular}) {
    const bool transient = retention == ClipboardRetention::Transient;
    SCOPED_TRACE(transient ? "transient" : "regular");
    ASSERT_TRUE(clipboard->write_text("dictated", retention).has_value());
    const auto types = lines_of(wl_paste({"-l"}).output);
    for (const char* type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"})
      EXPECT_TRUE(contains(types, type)) << type;
    EXPECT_EQ(contains(types, kHint), transient);
    if (transient) {
      EXPECT_EQ(wl_paste({"-n", "-t", kHint}).output, "secret");
    }
  }
}

TEST(WlDataControlClipboardTest, ReportsTheFirstFetchOfTheLatestWrite) {
  auto clipboard = make_clipboard();
  ASSERT_TRUE(clipboard);
  EXPECT_FALSE(clipboard->wait_for_fetch(std::chrono::milliseconds(0)));  // nothing written yet

  ASSERT_TRUE(clipboard->write_text("fetch me", ClipboardRetention::Transient).has_value());
  (void)wl_paste({"-l"});
  (void)wl_paste({"-n", "-t", kHint});  // neither the type list nor the hint is the text
  EXPECT_FALSE(clipboard->wait_for_fetch(std::chrono::milliseconds(200)));

  EXPECT_EQ(pasted_text(), "fetch me");
  EXPECT_TRUE(clipboard->wait_for_fetch(std::chrono::seconds(5)));

  ASSERT_TRUE(clipboard->write_text("restored", ClipboardRetention::Regular).has_value());
  EXPECT_FALSE(clipboard->wait_for_fetch(std::chrono::milliseconds(0)));
}

TEST(WlDataControlClipboardTest, ReadsWhatAnotherProgramCopied) {
  auto clipboard = make_clipboard();
  ASSERT_TRUE(clipboard);
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> wl_copy_args;
    bool is_text;
  } cases[] = {
      {"UTF-8 text", "from wl-copy ✓\nsecond line", {}, true},
      {"text/plain only", "plain", {"-t", "text/plain"}, true},
      {"longer than a pipe holds", long_text(), {}, true},
      {"an image", "\x89PNG\r\n\x1a\n", {"-t", "image/png"}, false},
      {"nothing", "", {"--clear"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(wl_copy(c.content, c.wl_copy_args), 0);
    auto read = clipboard->read_text();
    if (c.is_text) {
      EXPECT_TRUE(read == c.content) << (read ? "other text" : read.error());
    } else {
      EXPECT_FALSE(read.has_value());
    }
  }
}

TEST(WlDataControlClipboardTest, WrittenTextOutlivesTheClipboardObjectUntilAnotherOwner) {
  ASSERT_TRUE(make_clipboard()->write_text("restored", ClipboardRetention::Regular).has_value());
  EXPECT_EQ(pasted_text(), "restored");

  ASSERT_EQ(wl_copy("theirs"), 0);
  EXPECT_EQ(pasted_text(), "theirs");
  auto clipboard = make_clipboard();
  ASSERT_TRUE(clipboard);
  EXPECT_EQ(clipboard->read_text(), "theirs");

  ASSERT_TRUE(clipboard->write_text("ours again", ClipboardRetention::Regular).has_value());
  EXPECT_EQ(pasted_text(), "ours again");
}

TEST(WlDataControlClipboardTest, ClipboardObjectsOnSeveralThreadsShareTheSelection) {
  std::vector<std::string> texts;
  for (int i = 0; i < 4; ++i) texts.push_back("thread " + std::to_string(i));
  std::vector<std::jthread> threads;
  std::atomic<int> failures = 0;
  for (const auto& text : texts) {
    threads.emplace_back([&] {
      auto clipboard = make_wl_data_control_clipboard();
      for (int round = 0; round < 25 && clipboard; ++round) {
        auto written = (*clipboard)->write_text(text, ClipboardRetention::Transient);
        auto read = (*clipboard)->read_text();
        if (!read || !contains(texts, *read)) ++failures;
        (void)written;  // a write may lose to another thread's, which withdraws it at once
      }
      if (!clipboard) ++failures;
    });
  }
  threads.clear();
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(contains(texts, pasted_text()));
}

TEST(WlDataControlClipboardDeathTest, WithoutADisplayFailsWithAReadableSentence) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, without a connection yet
  EXPECT_EXIT(
      {
        ::setenv("WAYLAND_DISPLAY", "sonorix-no-such-display", 1);
        auto made = make_wl_data_control_clipboard();
        std::cerr << (made ? std::string("made") : made.error());
        std::exit(made ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "Cannot connect to the Wayland display");
}

}  // namespace
}  // namespace sonorix::platform::wl
