// "inject_text" against real X11 programs: zenity dialogs, the clipboard through xclip, and a
// slow paste target. Runs inside the headless desktop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <iostream>

#include "core/arg_decoder.h"
#include "core/command_catalog.h"
#include "delivery/delivery_commands.h"
#include "desktop_harness.h"
#include "logging/line_tap.h"
#include "platform/keyboard.h"
#include "slow_paste_target.h"

namespace sonorix::delivery {
namespace {

using testing::clipboard_as;
using testing::ClipboardHolder;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using testing::run_program;
using testing::while_serving_main_loop;
using testing::ZenityDialog;

// The reply names the program the text went to by its X11 class, and the method used.
const Json kIntoZenity = {{"program", "Zenity"}, {"method", "control-v"}};

class InjectTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  InjectTextTest() { bind_delivery_commands(catalog_); }

  // Calls the command on a worker, as the task pool does, while this thread serves GTK.
  core::CommandResult inject(const std::string& text) {
    return while_serving_main_loop([&] { return call(text); });
  }

  core::CommandResult call(const std::string& text) {
    const auto* command = catalog_.find("inject_text");
    auto args = core::decode_args(*command, Json{{"text", text}});
    core::CommandContext context;
    return command->handler(*args, context);
  }

  std::string clipboard_text() {
    return while_serving_main_loop([] { return clipboard_as(); });
  }

  core::CommandCatalog catalog_;
};

TEST_F(InjectTextTest, PastesIntoTheFocusedEntryAndRestoresThePreviousText) {
  for (std::string text : {"Hello, world.", "Grüße aus Köln – ½ € 😀 日本語", ""}) {
    ClipboardHolder previous("abc");
    ZenityDialog entry(ZenityDialog::Kind::Entry, "Entry target");

    EXPECT_EQ(inject(text), kIntoZenity);

    EXPECT_EQ(entry.submit(), text);
    EXPECT_EQ(clipboard_text(), "abc");
  }
}

TEST_F(InjectTextTest, PastesLinesAndTabsIntoATextView) {
  const std::string text = "first line\n\tindented second\nthird ✓";
  ClipboardHolder previous("before");
  ZenityDialog view(ZenityDialog::Kind::TextView, "Text view target");

  EXPECT_EQ(inject(text), kIntoZenity);

  EXPECT_EQ(view.submit(), text);
  EXPECT_EQ(clipboard_text(), "before");
}

TEST_F(InjectTextTest, AnImageOnTheClipboardComesBackWhole) {
  const std::string png("\x89PNG\r\n\x1a\n\0-not-really-an-image", 29);
  ClipboardHolder image(png, "image/png");
  ZenityDialog entry(ZenityDialog::Kind::Entry, "Entry target");

  EXPECT_EQ(inject("over the image"), kIntoZenity);

  EXPECT_EQ(entry.submit(), "over the image");
  EXPECT_EQ(while_serving_main_loop([] { return clipboard_as("image/png"); }), png);
  const std::string targets = while_serving_main_loop([] { return clipboard_as("TARGETS"); });
  EXPECT_NE(targets.find("image/png"), std::string::npos);
  EXPECT_EQ(targets.find("UTF8_STRING"), std::string::npos) << "no text added to the image";
}

TEST_F(InjectTextTest, PastesOnLayoutsWhereVSitsElsewhere) {
  for (const char* layout : {"dvorak", "de"}) {
    ASSERT_EQ(run_program({"setxkbmap", "-layout", layout}).status, 0);
    ClipboardHolder previous("abc");
    ZenityDialog entry(ZenityDialog::Kind::Entry, "Entry target");

    EXPECT_EQ(inject("Straße yz"), kIntoZenity) << layout;

    EXPECT_EQ(entry.submit(), "Straße yz") << layout;
    EXPECT_EQ(clipboard_text(), "abc") << layout;
  }
  run_program({"setxkbmap", "-layout", "us"});
}

TEST_F(InjectTextTest, ASlowPasteTargetStillGetsTheNewText) {
  ClipboardHolder previous("old text");
  testing::SlowPasteTarget target(std::chrono::milliseconds(400));

  // A window without a WM_CLASS: the desktop does not tell which program it is.
  EXPECT_EQ(inject("new text"), (Json{{"program", nullptr}, {"method", "control-v"}}));

  EXPECT_EQ(target.pasted_text(), "new text");
  EXPECT_EQ(clipboard_text(), "old text");
}

// While the main thread does not serve its loop the clipboard cannot be written: the command
// says so on stderr and types the text instead.
TEST_F(InjectTextTest, UnwritableClipboardFallsBackToTyping) {
  ClipboardHolder previous("abc");
  ZenityDialog view(ZenityDialog::Kind::TextView, "Text view target");
  const std::string text = "Typed: Äpfel & Öl\n\tüber 2 × 3 € — “quotes” 😀";

  const logging::LineTap log;
  core::CommandResult result;
  std::thread([&] { result = call(text); }).join();

  EXPECT_EQ(result, kIntoZenity);
  // The trail of the paste aside ("Paste: …"), the two lines that say what went wrong.
  EXPECT_THAT(
      log.messages_without("Paste: "),
      ElementsAre(
          "Clipboard: the main thread did not answer; it does not come back after the paste.",
          "Clipboard injection failed: Failed to set clipboard: the main thread did not answer. "
          "Falling back to typing."));
  EXPECT_EQ(view.submit(), text);
  // The withdrawn clipboard write never happens later.
  EXPECT_EQ(clipboard_text(), "abc");
}

// The log follows the paste: into which program, the keys sent, when the target fetched the text
// and when the previous clipboard came back, and how long it all took. Never the text or what
// the clipboard held, only their sizes.
TEST_F(InjectTextTest, TheLogFollowsThePasteWithoutTheTextOrTheClipboardContent) {
  ClipboardHolder previous("PreviousClipboardWords");
  ZenityDialog entry(ZenityDialog::Kind::Entry, "Entry target");
  const logging::LineTap log;

  EXPECT_EQ(inject("Quokkas juggle marmalade"), kIntoZenity);

  EXPECT_EQ(entry.submit(), "Quokkas juggle marmalade");
  EXPECT_THAT(
      log.messages(),
      ElementsAre(
          MatchesRegex("Paste: 24 characters into zenity \\(Zenity\\), paste setting automatic"),
          MatchesRegex("Paste: the clipboard holds [0-9]+ formats, [0-9]+ bytes; they come back "
                       "after the paste"),
          "Paste: sent Control+V to the focused program",
          MatchesRegex("Paste: the target fetched the text [0-9]+ ms after it went on the "
                       "clipboard"),
          MatchesRegex(
              "Paste: the previous clipboard is back, [0-9]+ ms after the text went on it"),
          MatchesRegex("Paste: done after [0-9]+ ms")));
  for (const auto& message : log.messages())
    for (const char* word : {"Quokkas", "juggle", "marmalade", "PreviousClipboardWords"})
      EXPECT_EQ(message.find(word), std::string::npos) << message;
}

TEST_F(InjectTextTest, NulCharacterFailsTheTypingFallback) {
  ::testing::internal::CaptureStderr();
  core::CommandResult result;
  std::thread([&] { result = call(std::string("a\0b", 3)); }).join();
  ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(result, core::command_error("Failed to type text: the text contains a NUL character"));
}

TEST_F(InjectTextTest, TypingIsIndependentOfTheLayout) {
  const std::string text = "Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich.";
  for (const char* layout : {"de", "dvorak", "us"}) {
    ASSERT_EQ(run_program({"setxkbmap", "-layout", layout}).status, 0);
    ZenityDialog entry(ZenityDialog::Kind::Entry, "Entry target");
    auto keyboard = platform::make_keyboard_synthesizer();
    ASSERT_TRUE(keyboard.has_value()) << keyboard.error();

    auto typed = (*keyboard)->type_text(text);

    EXPECT_TRUE(typed.has_value()) << typed.error();
    EXPECT_EQ(entry.submit(), text) << layout;
  }
}

}  // namespace
}  // namespace sonorix::delivery
