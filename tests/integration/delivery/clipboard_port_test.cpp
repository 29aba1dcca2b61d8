// The GTK clipboard port seen from another program (xclip).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "desktop_harness.h"
#include "platform/clipboard.h"

namespace sonorix::platform {
namespace {

using delivery::testing::clipboard_as;
using delivery::testing::ClipboardHolder;
using delivery::testing::while_serving_main_loop;

class ClipboardPortTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }
};

TEST_F(ClipboardPortTest, TransientTextCarriesThePasswordManagerHint) {
  auto clipboard = make_clipboard();
  for (auto retention : {ClipboardRetention::Transient, ClipboardRetention::Regular}) {
    const bool transient = retention == ClipboardRetention::Transient;
    auto [written, text, hint, targets] = while_serving_main_loop([&] {
      auto written = clipboard->write_text("dictated", retention);
      return std::tuple(written.has_value(), clipboard_as(),
                        clipboard_as("x-kde-passwordManagerHint"), clipboard_as("TARGETS"));
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(text, "dictated");
    EXPECT_EQ(hint, transient ? "secret" : "");
    EXPECT_EQ(targets.find("x-kde-passwordManagerHint") != std::string::npos, transient);
  }
}

TEST_F(ClipboardPortTest, ReadsTextFromAnotherProgramAndNothingFromAnImage) {
  auto clipboard = make_clipboard();
  {
    ClipboardHolder holder("from xclip ✓");
    auto read = while_serving_main_loop([&] { return clipboard->read_text(); });
    EXPECT_EQ(read, "from xclip ✓");
  }
  ClipboardHolder image("\x89PNG", "image/png");
  auto read = while_serving_main_loop([&] { return clipboard->read_text(); });
  EXPECT_FALSE(read.has_value());
}

TEST_F(ClipboardPortTest, ReportsWhenAnotherProgramFetchedTheText) {
  auto clipboard = make_clipboard();
  auto [before, after] = while_serving_main_loop([&] {
    (void)clipboard->write_text("fetch me", ClipboardRetention::Transient);
    auto before = clipboard->wait_for_fetch(std::chrono::milliseconds(0));
    clipboard_as("x-kde-passwordManagerHint");  // the hint alone is no fetch of the text
    clipboard_as();
    auto after = clipboard->wait_for_fetch(std::chrono::seconds(5));
    return std::pair(before.has_value(), after.has_value());
  });
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
}

}  // namespace
}  // namespace sonorix::platform
