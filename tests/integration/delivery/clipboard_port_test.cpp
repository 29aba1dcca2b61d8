// The GTK clipboard port seen from another program (xclip).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>

#include "desktop_harness.h"
#include "platform/clipboard.h"

namespace sonorix::platform {
namespace {

using delivery::testing::clipboard_as;
using delivery::testing::ClipboardHolder;
using delivery::testing::while_serving_main_loop;

class ClipboardPortTest : public ::testing::Test {
 protected:
  // gtk_init_check returns false without a display instead of ending the process, so a missing
  // display becomes a test failure.
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }
};

TEST_F(ClipboardPortTest, TransientTextCarriesThePasswordManagerHint) {
  auto clipboard = make_clipboard();
  // The transient write comes first, so the regular one also shows that an earlier hint does not
  // linger on the clipboard.
  for (auto retention : {ClipboardRetention::Transient, ClipboardRetention::Regular}) {
    const bool transient = retention == ClipboardRetention::Transient;
    // Under X11 the owner of a selection answers each request itself. The xclip reads therefore
    // need this process's main loop to run while they wait, so they happen inside the served
    // function and the checks come after it.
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
  // This owner offers an image type and no text, so the read has to come back without a value
  // instead of with the image's bytes as text.
  ClipboardHolder image("\x89PNG", "image/png");
  auto read = while_serving_main_loop([&] { return clipboard->read_text(); });
  EXPECT_FALSE(read.has_value());
}

TEST_F(ClipboardPortTest, SavesEveryFormatAndServesItBackByteForByte) {
  auto clipboard = make_clipboard();
  // The explicit length is needed because the data holds a zero byte, where a plain C string would
  // end. The bytes are no valid text either, so a conversion on the way would show.
  const std::string png("\x89PNG\r\n\x1a\n\0\xff", 10);
  // Held in an optional so that the test can end the owner halfway through and leave the clipboard
  // without one.
  std::optional<ClipboardHolder> image(std::in_place, png, "image/png");

  auto saved = while_serving_main_loop([&] { return clipboard->read_content(64u << 20); });
  ASSERT_TRUE(saved.has_value()) << saved.error().reason;
  ASSERT_EQ(saved->formats.size(), 1u) << "the selection machinery's own targets are left out";
  EXPECT_EQ(saved->formats[0].name, "image/png");
  EXPECT_EQ(saved->formats[0].bytes, png);

  // The same 10-byte image against a limit of 4 bytes: the read must fail as too large, not return
  // a shortened copy.
  auto too_large = while_serving_main_loop([&] { return clipboard->read_content(4); });
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().kind, ClipboardReadFailure::Kind::TooLarge);

  image.reset();  // nobody owns the clipboard now
  auto empty = while_serving_main_loop([&] { return clipboard->read_content(64u << 20); });
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().kind, ClipboardReadFailure::Kind::Empty);

  // The original owner is gone by now, so what xclip receives can come only from the saved copy.
  auto [written, served] = while_serving_main_loop([&] {
    auto written = clipboard->write_content(*saved);
    return std::pair(written.has_value(), clipboard_as("image/png"));
  });
  EXPECT_TRUE(written);
  EXPECT_EQ(served, png);
}

TEST_F(ClipboardPortTest, PrimarySelectionTakesTheTextAndLeavesTheClipboard) {
  auto clipboard = make_clipboard();
  // Owns the regular clipboard during the whole test, so a primary write that also touched the
  // clipboard would replace this text.
  ClipboardHolder holder("on the clipboard");
  auto [written, primary, regular] = while_serving_main_loop([&] {
    auto written = clipboard->write_primary_text("for xterm", ClipboardRetention::Transient);
    return std::tuple(written.has_value(),
                      delivery::testing::run_program({"xclip", "-o", "-selection", "primary"}).out,
                      clipboard_as());
  });
  EXPECT_TRUE(written);
  EXPECT_EQ(primary, "for xterm");
  EXPECT_EQ(regular, "on the clipboard");
}

// What a Shift+Insert paste does to the primary selection: saves another program's, takes it
// over (a fetch of it counts as the paste's), and gives it back, or up when nobody had one.
TEST_F(ClipboardPortTest, ThePrimarySelectionIsSavedAndGivenBackOrGivenUp) {
  using delivery::testing::run_program;
  // Returns the whole result because the test needs both parts: the output while somebody owns the
  // selection, and the exit status once nobody does.
  const auto primary = [] { return run_program({"xclip", "-o", "-selection", "primary"}); };
  auto clipboard = make_clipboard();
  // xclip stays in the background and serves the selection until another owner takes it.
  ASSERT_EQ(run_program({"sh", "-c",
                         "printf 'selected words ✓' | xclip -selection primary >/dev/null 2>&1"})
                .status,
            0);

  // The order matters: the foreign selection must be saved before it is taken over, and the fetch
  // must be checked before the saved content is written back.
  auto [saved, during, fetched, restored, given_up] = while_serving_main_loop([&] {
    auto saved = clipboard->read_primary_content(64u << 20);
    (void)clipboard->write_primary_text("dictated", ClipboardRetention::Transient);
    auto during = primary().out;
    // The xclip read just above is the fetch that is waited for here; the five seconds are only an
    // upper bound.
    auto fetched = clipboard->wait_for_fetch(std::chrono::seconds(5));
    // The assertion on the saved content comes after the served function, so a failed read has to
    // be skipped here instead of being dereferenced.
    if (saved) (void)clipboard->write_primary_content(*saved);
    auto restored = primary().out;
    (void)clipboard->write_primary_content({});
    // Writing empty content just before gives the selection up, so this last read is expected to
    // find no owner and fail.
    return std::tuple(saved, during, fetched.has_value(), restored, primary());
  });
  ASSERT_TRUE(saved.has_value()) << saved.error().reason;
  EXPECT_EQ(during, "dictated");
  EXPECT_TRUE(fetched);
  EXPECT_EQ(restored, "selected words ✓");
  EXPECT_NE(given_up.status, 0) << "nobody owns the primary selection: " << given_up.out;
}

TEST_F(ClipboardPortTest, ReportsWhenAnotherProgramFetchedTheText) {
  auto clipboard = make_clipboard();
  auto [before, after] = while_serving_main_loop([&] {
    (void)clipboard->write_text("fetch me", ClipboardRetention::Transient);
    // A zero wait asks for the present state. It must come before the reads below, to show that
    // writing the text does not itself count as a fetch.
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
