#include "delivery/text_injector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

// The case table names only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace sonorix::delivery {
namespace {

using platform::ClipboardRetention;
using platform::Key;
using ::testing::ElementsAreArray;

using Journal = std::vector<std::string>;

std::string name_of(Key key) {
  return key.kind == Key::Kind::Control ? "Control"
                                        : std::string(1, static_cast<char>(key.character));
}

class FakeClipboard final : public platform::Clipboard {
 public:
  explicit FakeClipboard(Journal& journal) : journal_(journal) {}

  std::expected<std::string, std::string> read_text() override {
    journal_.push_back("read");
    if (!content) return std::unexpected("no text");
    return *content;
  }
  std::expected<void, std::string> write_text(std::string_view text,
                                              ClipboardRetention retention) override {
    const bool transient = retention == ClipboardRetention::Transient;
    journal_.push_back("write " + std::string(text) + (transient ? " (transient)" : ""));
    if (transient ? fail_write : fail_restore) return std::unexpected("held by another program");
    content = std::string(text);
    return {};
  }
  std::optional<std::chrono::steady_clock::time_point> wait_for_fetch(
      std::chrono::milliseconds timeout) override {
    journal_.push_back("wait for fetch " + std::to_string(timeout.count()) + "ms");
    return std::chrono::steady_clock::now();
  }
  std::chrono::milliseconds time_to_reach_focused_program() const override {
    return settle.value_or(Clipboard::time_to_reach_focused_program());
  }

  std::optional<std::string> content;
  std::optional<std::chrono::milliseconds> settle;
  bool fail_write = false;
  bool fail_restore = false;

 private:
  Journal& journal_;
};

class FakeKeyboard final : public platform::KeyboardSynthesizer {
 public:
  FakeKeyboard(Journal& journal, std::string refuse) : journal_(journal), refuse_(refuse) {}

  std::expected<void, std::string> press(Key key) override { return send("press " + name_of(key)); }
  std::expected<void, std::string> release(Key key) override {
    return send("release " + name_of(key));
  }
  std::expected<void, std::string> click(Key key) override {
    if (auto pressed = press(key); !pressed) return pressed;
    return release(key);
  }
  std::expected<void, std::string> type_text(std::string_view text) override {
    if (text.find('\0') != std::string_view::npos)
      return std::unexpected("the text contains a NUL character");
    return send("type " + std::string(text));
  }
  void discard() override {
    std::string held;
    for (const auto& key : held_) held += " " + key;
    journal_.push_back("discard" + held);
    held_.clear();
  }

 private:
  std::expected<void, std::string> send(const std::string& event) {
    journal_.push_back(event);
    if (event == refuse_) return std::unexpected("the X server refused a key event");
    if (event.starts_with("press ")) held_.push_back(event.substr(6));
    if (event.starts_with("release ")) std::erase(held_, event.substr(8));
    return {};
  }

  Journal& journal_;
  std::string refuse_;
  std::vector<std::string> held_;
};

struct Case {
  std::string name;
  std::optional<std::string> previous;  // clipboard text before the call; none: an image
  bool fail_write = false;
  bool fail_restore = false;
  std::string refuse;  // the key event the system refuses
  bool no_keyboard = false;
  std::string text = "hello";
  std::optional<std::chrono::milliseconds> settle;  // the clipboard's own; none: the default
  Journal journal;
  std::optional<std::string> clipboard_after;
  std::string diagnostics;
  std::string error;  // empty: success
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::string kFallbackHeader = "Clipboard injection failed: ";

std::vector<Case> cases() {
  return {
      {.name = "RestoresPreviousTextAfterTheTargetFetched",
       .previous = "abc",
       .journal = {"read", "write hello (transient)", "sleep 50ms", "press Control", "press v",
                   "release v", "release Control", "sleep 100ms", "wait for fetch 900ms",
                   "write abc", "discard"},
       .clipboard_after = "abc"},
      // A Wayland compositor hands the new text to the focused program before later keys.
      {.name = "PastesAtOnceWhereTheTextReachesTheFocusedProgramFirst",
       .previous = "abc",
       .settle = std::chrono::milliseconds(0),
       .journal = {"read", "write hello (transient)", "press Control", "press v", "release v",
                   "release Control", "sleep 100ms", "wait for fetch 900ms", "write abc",
                   "discard"},
       .clipboard_after = "abc"},
      {.name = "LeavesTextWhenThePreviousContentWasNoText",
       .journal = {"read", "write hello (transient)", "sleep 50ms", "press Control", "press v",
                   "release v", "release Control", "sleep 100ms", "discard"},
       .clipboard_after = "hello"},
      {.name = "EmptyTextStillPastesAndRestores",
       .previous = "abc",
       .text = "",
       .journal = {"read", "write  (transient)", "sleep 50ms", "press Control", "press v",
                   "release v", "release Control", "sleep 100ms", "wait for fetch 900ms",
                   "write abc", "discard"},
       .clipboard_after = "abc"},
      {.name = "FailedRestoreIsIgnored",
       .previous = "abc",
       .fail_restore = true,
       .journal = {"read", "write hello (transient)", "sleep 50ms", "press Control", "press v",
                   "release v", "release Control", "sleep 100ms", "wait for fetch 900ms",
                   "write abc", "discard"},
       .clipboard_after = "hello"},
      {.name = "HeldClipboardFallsBackToTyping",
       .previous = "abc",
       .fail_write = true,
       .text = "line one\nline\ttwo",
       .journal = {"read", "write line one\nline\ttwo (transient)", "type line one\nline\ttwo",
                   "discard"},
       .clipboard_after = "abc",
       .diagnostics =
           kFallbackHeader +
           "Failed to set clipboard: held by another program. Falling back to typing.\n"},
      {.name = "RefusedPasteKeyReleasesControlAndTypes",
       .previous = "abc",
       .refuse = "press v",
       .journal = {"read", "write hello (transient)", "sleep 50ms", "press Control", "press v",
                   "discard Control", "type hello", "discard"},
       .clipboard_after = "hello",
       .diagnostics = kFallbackHeader +
                      "Keyboard synthesizer: the X server refused a key event. Falling back to "
                      "typing.\n"},
      {.name = "RefusedControlSendsNoFurtherPasteKeys",
       .refuse = "press Control",
       .journal = {"read", "write hello (transient)", "sleep 50ms", "press Control", "discard",
                   "type hello", "discard"},
       .clipboard_after = "hello",
       .diagnostics = kFallbackHeader +
                      "Keyboard synthesizer: the X server refused a key event. Falling back to "
                      "typing.\n"},
      {.name = "BothPathsFailingReportsTheTypingError",
       .fail_write = true,
       .refuse = "type hello",
       .journal = {"read", "write hello (transient)", "type hello", "discard"},
       .diagnostics = kFallbackHeader +
                      "Failed to set clipboard: held by another program. Falling back to typing.\n",
       .error = "Failed to type text: the X server refused a key event"},
      {.name = "NulCharacterCannotBeTyped",
       .fail_write = true,
       .text = std::string("a\0b", 3),
       .journal = {"read", std::string("write a\0b (transient)", 21), "discard"},
       .diagnostics = kFallbackHeader +
                      "Failed to set clipboard: held by another program. Falling back to typing.\n",
       .error = "Failed to type text: the text contains a NUL character"},
      {.name = "NoDisplayReportsTheSynthesizerError",
       .previous = "abc",
       .no_keyboard = true,
       .journal = {"read", "write hello (transient)", "sleep 50ms"},
       .clipboard_after = "hello",
       .diagnostics = kFallbackHeader +
                      "Keyboard synthesizer: cannot open the X display. Falling back to typing.\n",
       .error = "Failed to type text: cannot open the X display"},
  };
}

class InjectTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(InjectTextTest, FollowsTheOrderAndFallback) {
  const Case& c = GetParam();
  Journal journal;
  FakeClipboard clipboard(journal);
  clipboard.content = c.previous;
  clipboard.fail_write = c.fail_write;
  clipboard.fail_restore = c.fail_restore;
  clipboard.settle = c.settle;
  std::ostringstream diagnostics;
  const InjectionPorts ports{
      .clipboard = clipboard,
      .make_keyboard =
          [&]() -> std::expected<std::unique_ptr<platform::KeyboardSynthesizer>, std::string> {
        if (c.no_keyboard) return std::unexpected("cannot open the X display");
        return std::make_unique<FakeKeyboard>(journal, c.refuse);
      },
      .sleep =
          [&](std::chrono::milliseconds pause) {
            journal.push_back("sleep " + std::to_string(pause.count()) + "ms");
          },
      .diagnostics = diagnostics,
  };

  auto result = inject_text(c.text, ports);

  EXPECT_THAT(journal, ElementsAreArray(c.journal));
  EXPECT_EQ(clipboard.content, c.clipboard_after.has_value() ? c.clipboard_after : c.previous);
  EXPECT_EQ(diagnostics.str(), c.diagnostics);
  if (c.error.empty())
    EXPECT_TRUE(result.has_value()) << result.error();
  else
    EXPECT_EQ(result ? "" : result.error(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, InjectTextTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sonorix::delivery
