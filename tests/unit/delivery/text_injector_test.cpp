/*
 * Runs inject_text against a fake clipboard, keyboard and sleep that write to one shared journal,
 * so a case can compare the exact order of calls across them. When pasting, the old content is
 * read, the new text is staged, the paste keys are sent and the old content is put back once the
 * target has had time to fetch. When that fails, the text is typed if the keyboard can do so. The
 * remaining tests cover how a paste method is chosen from the names of the focused program, the
 * user's preferences and the names used in the settings.
 */
#include "delivery/text_injector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

// The case table names only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace sonorix::delivery {
namespace {

using platform::ClipboardContent;
using platform::ClipboardFormat;
using platform::ClipboardReadFailure;
using platform::ClipboardRetention;
using platform::Key;
using ::testing::ElementsAreArray;

using Journal = std::vector<std::string>;

// A character key leaves the switch and is named by the character itself. The cast keeps a single
// byte, which is enough for the ASCII letter v of the paste keys but would mangle a character
// beyond that range.
std::string name_of(Key key) {
  switch (key.kind) {
    case Key::Kind::Control:
      return "Control";
    case Key::Kind::Shift:
      return "Shift";
    case Key::Kind::Insert:
      return "Insert";
    case Key::Kind::Character:
      break;
  }
  return std::string(1, static_cast<char>(key.character));
}

// The format is named UTF8_STRING because read_text below looks for that name, so text written
// through the fake can also be read back from it as text.
ClipboardContent text_content(std::string_view text) {
  return {{{.name = "UTF8_STRING", .bytes = std::string(text), .type = "UTF8_STRING"}}};
}

// A picture the user copied, with its text alternative.
const ClipboardContent kImage{{
    {.name = "image/png", .bytes = std::string("\x89PNG\r\n\x1a\n\0\0", 10), .type = "image/png"},
    {.name = "text/plain", .bytes = "a picture", .type = "text/plain"},
}};

// The clipboard as a journal of calls; `content` is what it holds (nothing: empty).
class FakeClipboard final : public platform::Clipboard {
 public:
  // The journal is held by reference and shared with the keyboard and the sleep, so it must
  // outlive this object.
  explicit FakeClipboard(Journal& journal) : journal_(journal) {}

  // Returns the first text format in stored order: for kImage it skips the PNG and gives "a
  // picture". It doesn't look at read_failure, so a case can make reading the whole content fail
  // while the text alone can still be read.
  std::expected<std::string, std::string> read_text() override {
    journal_.push_back("read text");
    if (content)
      for (const auto& format : content->formats)
        if (format.name == "UTF8_STRING" || format.name == "text/plain") return format.bytes;
    return std::unexpected("no text");
  }
  std::expected<void, std::string> write_text(std::string_view text,
                                              ClipboardRetention retention) override {
    // The retention tells the two uses of this call apart: staging the new text is transient and
    // obeys fail_write, while putting old text back is not and obeys fail_restore. A case can
    // therefore let one succeed and the other fail. The call is journaled before the failure is
    // decided, so a refused attempt shows up too.
    const bool transient = retention == ClipboardRetention::Transient;
    journal_.push_back("write " + std::string(text) + (transient ? " (transient)" : ""));
    if (transient ? fail_write : fail_restore) return std::unexpected("held by another program");
    content = text_content(text);
    return {};
  }
  std::expected<ClipboardContent, ClipboardReadFailure> read_content(
      std::size_t byte_limit) override {
    journal_.push_back("read all");
    // The prepared failure comes before any look at the content, so a case can report a clipboard
    // of more than 64 MiB while it really holds the few bytes of kImage.
    if (read_failure) return std::unexpected(*read_failure);
    if (!content)
      return std::unexpected(ClipboardReadFailure{ClipboardReadFailure::Kind::Empty, ""});
    if (content->byte_count() > byte_limit)
      return std::unexpected(
          ClipboardReadFailure{ClipboardReadFailure::Kind::TooLarge, "too large"});
    return *content;
  }
  std::expected<void, std::string> write_content(const ClipboardContent& restored) override {
    journal_.push_back("restore " + std::to_string(restored.formats.size()) + " formats");
    if (fail_restore) return std::unexpected("held by another program");
    content = restored;
    return {};
  }
  std::expected<void, std::string> write_primary_text(std::string_view text,
                                                      ClipboardRetention retention) override {
    journal_.push_back("primary " + std::string(text) +
                       (retention == ClipboardRetention::Transient ? " (transient)" : ""));
    // The primary selection has its own flag, so that the clipboard can already hold the new text
    // when this second write fails. That is the state from which the old clipboard must be put
    // back.
    if (fail_primary) return std::unexpected("no primary selection");
    primary = text_content(text);
    return {};
  }
  std::expected<ClipboardContent, ClipboardReadFailure> read_primary_content(std::size_t) override {
    journal_.push_back("read primary");
    if (!primary)
      return std::unexpected(ClipboardReadFailure{ClipboardReadFailure::Kind::Empty, ""});
    return *primary;
  }
  std::expected<void, std::string> write_primary_content(
      const ClipboardContent& restored) override {
    journal_.push_back("restore primary " + std::to_string(restored.formats.size()) + " formats");
    // Content without formats clears the selection, as when nobody owned it before. Storing the
    // empty list instead would leave a value that is not equal to the empty optional the test
    // compares with.
    if (restored.formats.empty())
      primary.reset();
    else
      primary = restored;
    return {};
  }
  std::optional<std::chrono::steady_clock::time_point> wait_for_fetch(
      std::chrono::milliseconds timeout) override {
    // Answers at once, as if the target had just fetched the text, so no case really waits. The
    // timeout goes into the journal, which is how the cases check the 900 ms.
    journal_.push_back("wait for fetch " + std::to_string(timeout.count()) + "ms");
    return std::chrono::steady_clock::now();
  }
  std::chrono::milliseconds time_to_reach_focused_program() const override {
    // Naming the base class calls its version directly; an unqualified call would come back to
    // this override and recurse without end. The cases that set no value of their own rely on the
    // base's answer for their 50 ms pause.
    return settle.value_or(Clipboard::time_to_reach_focused_program());
  }

  // Public so that a test can prepare the two selections and the failures before the call and
  // compare the selections afterwards.
  std::optional<ClipboardContent> content;
  std::optional<ClipboardContent> primary;
  std::optional<ClipboardReadFailure> read_failure;
  std::optional<std::chrono::milliseconds> settle;
  bool fail_write = false;
  bool fail_primary = false;
  bool fail_restore = false;

 private:
  Journal& journal_;
};

// A keyboard like the desktop portal's when `ascii_only`: it has keys only for the ASCII
// characters of the layout, and refuses to type others.
class FakeKeyboard final : public platform::KeyboardSynthesizer {
 public:
  // `refuse` is a whole journal entry such as "press v" or "type hello", and the event equal to it
  // fails. An empty one matches nothing, because the entries built here are not empty.
  FakeKeyboard(Journal& journal, std::string refuse, bool ascii_only)
      : journal_(journal), refuse_(refuse), ascii_only_(ascii_only) {}

  std::expected<void, std::string> press(Key key) override { return send("press " + name_of(key)); }
  std::expected<void, std::string> release(Key key) override {
    return send("release " + name_of(key));
  }
  // Writes two journal entries, a press and a release. If the press is refused the release is not
  // sent, so a journal with "press v" refused has no "release v" after it.
  std::expected<void, std::string> click(Key key) override {
    if (auto pressed = press(key); !pressed) return pressed;
    return release(key);
  }
  // Both checks return before send, so text refused for its characters leaves no "type" entry in
  // the journal. A refusal made through `refuse` does leave one, because send records the event
  // first.
  std::expected<void, std::string> type_text(std::string_view text) override {
    if (text.find('\0') != std::string_view::npos)
      return std::unexpected("the text contains a NUL character");
    if (const std::size_t lacking = characters_without_keys(text); lacking > 0)
      return std::unexpected("the layout has no key for " + std::to_string(lacking) +
                             " characters");
    return send("type " + std::string(text));
  }
  // For "café ✓" the result is 2: é and ✓ start with one lead byte each, and the bytes that follow
  // lie between 0x80 and 0xbf and are not counted. The cast to unsigned matters where char is
  // signed, since such bytes would be negative there and none would reach 0xc0.
  std::size_t characters_without_keys(std::string_view text) override {
    if (!ascii_only_) return 0;
    // The lead bytes of UTF-8 sequences: one per character beyond ASCII.
    return static_cast<std::size_t>(std::ranges::count_if(
        text, [](char byte) { return static_cast<unsigned char>(byte) >= 0xc0; }));
  }
  // Names the keys still down and then forgets them. "discard Control" in a journal thus shows
  // that Control was let go at that point, and a bare "discard" that nothing was held.
  void discard() override {
    std::string held;
    for (const auto& key : held_) held += " " + key;
    journal_.push_back("discard" + held);
    held_.clear();
  }

 private:
  // Records the event, then refuses it if the case says so, and only then updates the held keys. A
  // refused press is therefore in the journal but doesn't count as held. The offsets 6 and 8 are
  // the lengths of "press " and "release ", which leaves the key's name.
  std::expected<void, std::string> send(const std::string& event) {
    journal_.push_back(event);
    if (event == refuse_) return std::unexpected("the X server refused a key event");
    if (event.starts_with("press ")) held_.push_back(event.substr(6));
    if (event.starts_with("release ")) std::erase(held_, event.substr(8));
    return {};
  }

  Journal& journal_;
  std::string refuse_;
  bool ascii_only_;
  std::vector<std::string> held_;
};

// One row of the table. The fields must keep this order, because designated initializers have to
// follow the order of declaration, so a field moved here breaks the rows that name it. An unset
// clipboard_after or primary_after means "as before", so a row can't say that a selection which
// held something ends up empty.
struct Case {
  std::string name;
  std::optional<ClipboardContent> previous;          // the clipboard before the call; none: empty
  std::optional<ClipboardContent> previous_primary;  // the primary selection; none: empty
  PasteMethod method = PasteMethod::Automatic;
  std::vector<std::string> program;  // the focused program's names
  std::optional<ClipboardReadFailure> read_failure;
  bool fail_write = false;
  bool fail_primary = false;
  bool fail_restore = false;
  std::string refuse;  // the key event the system refuses
  bool no_keyboard = false;
  bool ascii_only = false;  // the keyboard has keys only for ASCII characters
  std::string text = "hello";
  std::optional<std::chrono::milliseconds> settle;  // the clipboard's own; none: the default
  Journal journal;
  std::optional<ClipboardContent> clipboard_after;  // none: as before the call
  std::string diagnostics;
  std::string error;                              // empty: success
  std::optional<ClipboardContent> primary_after;  // none: as before the call
  PasteMethod used = PasteMethod::ControlV;       // the method the result names
};

// GoogleTest finds this function by argument lookup and prints the name of the row instead of
// dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::string kFallbackHeader = "Clipboard injection failed: ";
const ClipboardContent kAbc = text_content("abc");
const ClipboardContent kHello = text_content("hello");
// Control goes down first and comes up last, so the v is pressed and released while Control is
// held.
const Journal kControlV = {"press Control", "press v", "release v", "release Control"};

// Joins pieces of a journal into one list, which lets the rows share kControlV and write out only
// what happens around the keys.
Journal concat(std::initializer_list<Journal> parts) {
  Journal all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The pauses in the journals have a pattern. The 50 ms before the keys let the staged text reach
// the target; a settle time of zero leaves out that entry. After the keys come a fixed 100 ms and
// a wait of up to 900 ms for the fetch, one second in all, because restoring sooner could hand the
// target the old content. When neither selection has to be given back, as in
// EmptyClipboardKeepsTheText, the wait is left out and the new text stays.
std::vector<Case> cases() {
  // The failing rows differ in how far the paste got. If staging the clipboard fails, nothing was
  // replaced and typing starts straight away. If a paste key is refused, old content that was
  // there is put back first, then the keys still held are let go, because letters typed with
  // Control down would act as shortcuts. Without a keyboard there is neither typing nor a discard,
  // but the clipboard is still restored. When the layout lacks characters, chosen typing turns
  // into a paste, and a failed paste ends in an error.
  return {
      {.name = "RestoresPreviousTextAfterTheTargetFetched",
       .previous = kAbc,
       .journal =
           concat({{"read all", "write hello (transient)", "sleep 50ms"},
                   kControlV,
                   {"sleep 100ms", "wait for fetch 900ms", "restore 1 formats", "discard"}})},
      // A Wayland compositor hands the new text to the focused program before later keys.
      {.name = "PastesAtOnceWhereTheTextReachesTheFocusedProgramFirst",
       .previous = kAbc,
       .settle = std::chrono::milliseconds(0),
       .journal =
           concat({{"read all", "write hello (transient)"},
                   kControlV,
                   {"sleep 100ms", "wait for fetch 900ms", "restore 1 formats", "discard"}})},
      {.name = "RestoresEveryFormatOfAnImage",
       .previous = kImage,
       .journal =
           concat({{"read all", "write hello (transient)", "sleep 50ms"},
                   kControlV,
                   {"sleep 100ms", "wait for fetch 900ms", "restore 2 formats", "discard"}})},
      {.name = "EmptyClipboardKeepsTheText",
       .journal = concat({{"read all", "write hello (transient)", "sleep 50ms"},
                          kControlV,
                          {"sleep 100ms", "discard"}}),
       .clipboard_after = kHello},
      {.name = "EmptyTextStillPastesAndRestores",
       .previous = kAbc,
       .text = "",
       .journal =
           concat({{"read all", "write  (transient)", "sleep 50ms"},
                   kControlV,
                   {"sleep 100ms", "wait for fetch 900ms", "restore 1 formats", "discard"}})},
      {.name = "FailedRestoreIsLoggedAndIgnored",
       .previous = kAbc,
       .fail_restore = true,
       .journal = concat({{"read all", "write hello (transient)", "sleep 50ms"},
                          kControlV,
                          {"sleep 100ms", "wait for fetch 900ms", "restore 1 formats", "discard"}}),
       .clipboard_after = kHello,
       .diagnostics = "Clipboard: the previous content could not be put back: held by another "
                      "program\n"},
      {.name = "TooLargeContentKeepsOnlyItsText",
       .previous = kImage,
       .read_failure = ClipboardReadFailure{ClipboardReadFailure::Kind::TooLarge,
                                            "the clipboard holds more than 64 MiB"},
       .journal = concat({{"read all", "read text", "write hello (transient)", "sleep 50ms"},
                          kControlV,
                          {"sleep 100ms", "wait for fetch 900ms", "write a picture", "discard"}}),
       .clipboard_after = text_content("a picture"),
       .diagnostics = "Clipboard: the clipboard holds more than 64 MiB; only its text comes back "
                      "after the paste.\n"},
      {.name = "HeldClipboardFallsBackToTyping",
       .previous = kAbc,
       .fail_write = true,
       .text = "line one\nline\ttwo",
       .journal = {"read all", "write line one\nline\ttwo (transient)", "type line one\nline\ttwo",
                   "discard"},
       .diagnostics =
           kFallbackHeader +
           "Failed to set clipboard: held by another program. Falling back to typing.\n"},
      // Nothing was pasted, so the user's content comes back before the text is typed.
      {.name = "RefusedPasteKeyRestoresReleasesControlAndTypes",
       .previous = kImage,
       .refuse = "press v",
       .journal = {"read all", "write hello (transient)", "sleep 50ms", "press Control", "press v",
                   "restore 2 formats", "discard Control", "type hello", "discard"},
       .diagnostics = kFallbackHeader +
                      "Keyboard synthesizer: the X server refused a key event. Falling back to "
                      "typing.\n"},
      {.name = "RefusedControlSendsNoFurtherPasteKeys",
       .refuse = "press Control",
       .journal = {"read all", "write hello (transient)", "sleep 50ms", "press Control", "discard",
                   "type hello", "discard"},
       .clipboard_after = kHello,
       .diagnostics = kFallbackHeader +
                      "Keyboard synthesizer: the X server refused a key event. Falling back to "
                      "typing.\n"},
      {.name = "BothPathsFailingReportsTheTypingError",
       .fail_write = true,
       .refuse = "type hello",
       .journal = {"read all", "write hello (transient)", "type hello", "discard"},
       .diagnostics = kFallbackHeader +
                      "Failed to set clipboard: held by another program. Falling back to typing.\n",
       .error = "Failed to type text: the X server refused a key event"},
      {.name = "NulCharacterCannotBeTyped",
       .fail_write = true,
       .text = std::string("a\0b", 3),
       .journal = {"read all", std::string("write a\0b (transient)", 21), "discard"},
       .diagnostics = kFallbackHeader +
                      "Failed to set clipboard: held by another program. Falling back to typing.\n",
       .error = "Failed to type text: the text contains a NUL character"},
      {.name = "NoDisplayReportsTheSynthesizerError",
       .previous = kAbc,
       .no_keyboard = true,
       .journal = {"read all", "write hello (transient)", "sleep 50ms", "restore 1 formats"},
       // Typing would need the keyboard that could not be made.
       .diagnostics = kFallbackHeader + "Keyboard synthesizer: cannot open the X display.\n",
       .error = "Failed to type text: cannot open the X display"},
      {.name = "TerminalPastesWithControlShiftV",
       .previous = kAbc,
       .program = {"gnome-terminal-server", "Gnome-terminal"},
       .journal = {"read all", "write hello (transient)", "sleep 50ms", "press Control",
                   "press Shift", "press v", "release v", "release Shift", "release Control",
                   "sleep 100ms", "wait for fetch 900ms", "restore 1 formats", "discard"},
       .used = PasteMethod::ControlShiftV},
      // xterm reads the primary selection, Emacs and GTK programs the clipboard: Shift+Insert
      // stages the text on both, and both come back whole.
      {.name = "ShiftInsertStagesBothSelectionsAndRestoresBoth",
       .previous = kImage,
       .previous_primary = kAbc,
       .program = {"xterm", "XTerm"},
       .journal = {"read all", "read primary", "write hello (transient)",
                   "primary hello (transient)", "sleep 50ms", "press Shift", "press Insert",
                   "release Insert", "release Shift", "sleep 100ms", "wait for fetch 900ms",
                   "restore 2 formats", "restore primary 1 formats", "discard"},
       .used = PasteMethod::ShiftInsert},
      // A primary selection nobody owned is left to nobody; an empty clipboard keeps the text.
      {.name = "ShiftInsertGivesUpAPrimarySelectionNobodyOwned",
       .method = PasteMethod::ShiftInsert,
       .journal = {"read all", "read primary", "write hello (transient)",
                   "primary hello (transient)", "sleep 50ms", "press Shift", "press Insert",
                   "release Insert", "release Shift", "sleep 100ms", "wait for fetch 900ms",
                   "restore primary 0 formats", "discard"},
       .clipboard_after = kHello,
       .used = PasteMethod::ShiftInsert},
      {.name = "EmacsYanksWithShiftInsert",
       .previous = kAbc,
       .program = {"emacs", "Emacs"},
       .journal = {"read all", "read primary", "write hello (transient)",
                   "primary hello (transient)", "sleep 50ms", "press Shift", "press Insert",
                   "release Insert", "release Shift", "sleep 100ms", "wait for fetch 900ms",
                   "restore 1 formats", "restore primary 0 formats", "discard"},
       .used = PasteMethod::ShiftInsert},
      // The old clipboard is back before the text is typed: no key can paste it.
      {.name = "UnsetPrimarySelectionRestoresTheClipboardAndTypes",
       .previous = kAbc,
       .method = PasteMethod::ShiftInsert,
       .fail_primary = true,
       .journal = {"read all", "read primary", "write hello (transient)",
                   "primary hello (transient)", "restore 1 formats", "type hello", "discard"},
       .diagnostics = kFallbackHeader +
                      "Failed to set the primary selection: no primary selection. Falling back "
                      "to typing.\n",
       .used = PasteMethod::ShiftInsert},
      {.name = "ChosenMethodHoldsOverTheProgram",
       .previous = kAbc,
       .method = PasteMethod::ControlV,
       .program = {"kitty"},
       .journal =
           concat({{"read all", "write hello (transient)", "sleep 50ms"},
                   kControlV,
                   {"sleep 100ms", "wait for fetch 900ms", "restore 1 formats", "discard"}})},
      // The desktop portal sends keys only for the layout's characters, dropping the others.
      {.name = "TypingWhatTheLayoutLacksPastesTheTextInstead",
       .previous = kAbc,
       .method = PasteMethod::Type,
       .ascii_only = true,
       .text = "café ✓",
       .journal = concat({{"read all", "write café ✓ (transient)", "sleep 50ms"},
                          kControlV,
                          {"sleep 100ms", "wait for fetch 900ms", "restore 1 formats", "discard"}}),
       .diagnostics = "Typing: the desktop's keyboard layout has no key for 2 of the text's "
                      "characters; pasting the text instead.\n",
       .used = PasteMethod::Type},
      {.name = "AFailedPasteNeverTypesWhatTheLayoutLacks",
       .previous = kAbc,
       .fail_write = true,
       .ascii_only = true,
       .text = "naïve",
       .journal = {"read all", "write naïve (transient)", "discard"},
       .diagnostics = kFallbackHeader +
                      "Failed to set clipboard: held by another program. Falling back to typing.\n",
       .error = "Failed to type text: the layout has no key for 1 characters"},
      {.name = "TypingLeavesTheClipboardAlone",
       .previous = kAbc,
       .method = PasteMethod::Type,
       .program = {"xterm"},
       .journal = {"type hello", "discard"},
       .used = PasteMethod::Type},
  };
}

class InjectTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(InjectTextTest, FollowsTheOrderAndFallback) {
  const Case& c = GetParam();
  // Declared before the fakes and the callbacks that refer to it, so it is destroyed after them.
  Journal journal;
  FakeClipboard clipboard(journal);
  clipboard.content = c.previous;
  clipboard.primary = c.previous_primary;
  clipboard.read_failure = c.read_failure;
  clipboard.fail_write = c.fail_write;
  clipboard.fail_primary = c.fail_primary;
  clipboard.fail_restore = c.fail_restore;
  clipboard.settle = c.settle;
  std::ostringstream diagnostics;
  const InjectionPorts ports{
      .clipboard = clipboard,
      .make_keyboard =
          [&]() -> std::expected<std::unique_ptr<platform::KeyboardSynthesizer>, std::string> {
        if (c.no_keyboard) return std::unexpected("cannot open the X display");
        // A new keyboard starts with no keys held but writes to the same journal, so its events
        // stay in order with those of the clipboard.
        return std::make_unique<FakeKeyboard>(journal, c.refuse, c.ascii_only);
      },
      .focused_program = [&] { return c.program; },
      .sleep =
          [&](std::chrono::milliseconds pause) {
            // The pause is recorded but not taken, so the cases run quickly and the length of each
            // pause can still be checked exactly.
            journal.push_back("sleep " + std::to_string(pause.count()) + "ms");
          },
      .diagnostics = diagnostics,
  };

  auto result = inject_text(c.text, {.method = c.method}, ports);

  // These checks don't stop the test, so when the order of calls is wrong the report also shows
  // what became of both selections and the diagnostics.
  EXPECT_THAT(journal, ElementsAreArray(c.journal));
  // Where a row gives no later content, this is the check that the old content came back whole:
  // for kImage both formats must be there again, with the same bytes and in the same order.
  EXPECT_EQ(clipboard.content, c.clipboard_after.has_value() ? c.clipboard_after : c.previous);
  EXPECT_EQ(clipboard.primary, c.primary_after.has_value() ? c.primary_after : c.previous_primary);
  EXPECT_EQ(diagnostics.str(), c.diagnostics);
  // A fallback to typing that works counts as success: the row then has diagnostics but no error,
  // and the result still names the method that was chosen, not "type".
  // UnsetPrimarySelectionRestoresTheClipboardAndTypes, for example, expects ShiftInsert.
  if (c.error.empty()) {
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->program, c.program);
    EXPECT_EQ(result->method, c.used);
  } else {
    // If the call succeeds against expectation, the empty text differs from the expected error and
    // the test fails, without reading an error that isn't there.
    EXPECT_EQ(result ? "" : result.error(), c.error);
  }
}

// The row's name becomes part of the test's name, so it must be unique in the table and consist of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, InjectTextTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(PasteMethod, TerminalsPasteWithTheirOwnKeys) {
  // An X11 program is listed with its instance name and then its class, a Wayland program with its
  // single app id. One known name is enough, so {"mylog", "XTerm"} is recognised by the second. A
  // program that matches nothing, or has no names at all, gets Control+V.
  const std::pair<std::vector<std::string>, PasteMethod> cases[] = {
      {{"gnome-terminal-server", "Gnome-terminal"}, PasteMethod::ControlShiftV},
      {{"xfce4-terminal", "Xfce4-terminal"}, PasteMethod::ControlShiftV},
      {{"kitty", "kitty"}, PasteMethod::ControlShiftV},
      {{"Alacritty", "Alacritty"}, PasteMethod::ControlShiftV},
      {{"org.wezfurlong.wezterm"}, PasteMethod::ControlShiftV},
      {{"foot"}, PasteMethod::ControlShiftV},
      {{"konsole", "konsole"}, PasteMethod::ControlShiftV},
      // xterm started with another instance name is still known by its class.
      {{"mylog", "XTerm"}, PasteMethod::ShiftInsert},
      {{"urxvt", "URxvt"}, PasteMethod::ShiftInsert},
      // Emacs scrolls on Control+V: on X11, and its Wayland builds by their app ids.
      {{"emacs", "Emacs"}, PasteMethod::ShiftInsert},
      {{"emacs"}, PasteMethod::ShiftInsert},
      {{"org.gnu.emacs"}, PasteMethod::ShiftInsert},
      {{"emacs-pgtk"}, PasteMethod::ShiftInsert},
      {{"chromium", "Chromium"}, PasteMethod::ControlV},
      {{"zenity", "Zenity"}, PasteMethod::ControlV},
      // Only whole names count.
      {{"xterminal-notes"}, PasteMethod::ControlV},
      {{}, PasteMethod::ControlV},
  };
  // The row without names has no first element, so the message must not index into it.
  for (const auto& [names, method] : cases)
    EXPECT_EQ(paste_method_for_program(names), method) << (names.empty() ? "" : names[0]);
}

// A dictation that follows another is joined by a space, except in a terminal.
TEST(PasteMethod, TerminalEmulatorsAreKnownByTheirNames) {
  // Emacs is pasted into with Shift+Insert like xterm and yet is no terminal, so this answer can't
  // be derived from the paste method.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"xterm", "XTerm"}, true},
      {{"gnome-terminal-server", "Gnome-terminal"}, true},
      {{"foot"}, true},
      {{"urxvt", "URxvt"}, true},
      {{"emacs", "Emacs"}, false},
      {{"mousepad", "Mousepad"}, false},
      {{"xterminal-notes"}, false},
      {{}, false},
  };
  for (const auto& [names, terminal] : cases)
    EXPECT_EQ(is_terminal_emulator(names), terminal) << (names.empty() ? "" : names[0]);
}

TEST(PasteMethod, TheUsersChoiceForAProgramComesFirst) {
  // A program's own entry is looked up first, then the general method; if the one found is
  // Automatic, the program's names decide. kitty has an entry that says Automatic and so gets its
  // own Control+Shift+V. xterm has no entry and the general method is Automatic too, so it gets
  // Shift+Insert.
  const PastePreferences preferences{.method = PasteMethod::Automatic,
                                     .programs = {{"Mousepad", PasteMethod::Type},
                                                  {"gnome-terminal-server", PasteMethod::ControlV},
                                                  {"org.gnu.emacs", PasteMethod::ControlV},
                                                  {"kitty", PasteMethod::Automatic},
                                                  {"", PasteMethod::Type}}};
  // Here the general method is a fixed one. XTerm's entry still wins over it, and also over the
  // Shift+Insert that xterm would get automatically, while zenity has no entry and is typed into.
  const PastePreferences typing_everywhere{.method = PasteMethod::Type,
                                           .programs = {{"XTerm", PasteMethod::ControlShiftV}}};
  struct Row {
    std::vector<std::string> names;
    // Held by reference, so both preference objects above must live as long as the rows.
    const PastePreferences& preferences;
    PasteMethod chosen;
  };
  const Row rows[] = {
      // Matched without regard to case, by the X11 class or the instance.
      {{"mousepad", "Mousepad"}, preferences, PasteMethod::Type},
      {{"MOUSEPAD"}, preferences, PasteMethod::Type},
      {{"gnome-terminal-server", "Gnome-terminal"}, preferences, PasteMethod::ControlV},
      // A Wayland app id.
      {{"org.gnu.emacs"}, preferences, PasteMethod::ControlV},
      // Another Emacs build keeps the automatic choice.
      {{"emacs", "Emacs"}, preferences, PasteMethod::ShiftInsert},
      // A program's "automatic" is the program's own keys.
      {{"kitty", "kitty"}, preferences, PasteMethod::ControlShiftV},
      // Without an entry of its own: the setting for every program, resolved per program.
      {{"xterm", "XTerm"}, preferences, PasteMethod::ShiftInsert},
      {{"chromium", "Chromium"}, preferences, PasteMethod::ControlV},
      // An entry without a name matches no program, not even one whose names are unknown.
      {{}, preferences, PasteMethod::ControlV},
      {{"xterm", "XTerm"}, typing_everywhere, PasteMethod::ControlShiftV},
      {{"zenity", "Zenity"}, typing_everywhere, PasteMethod::Type},
      // Only whole names count.
      {{"mousepad2"}, preferences, PasteMethod::ControlV},
  };
  for (const Row& row : rows)
    EXPECT_EQ(choose_paste_method(row.names, row.preferences), row.chosen)
        << (row.names.empty() ? "(unknown)" : row.names[0]);
}

TEST(PasteMethod, AProgramIsShownByItsClass) {
  // With two names the second, the class, is shown, here with its capital letter; a Wayland
  // program has just one name, which is shown as it is.
  EXPECT_EQ(
      program_name_to_show(std::vector<std::string>{"gnome-terminal-server", "Gnome-terminal"}),
      "Gnome-terminal");
  EXPECT_EQ(program_name_to_show(std::vector<std::string>{"org.gnu.emacs"}), "org.gnu.emacs");
  EXPECT_EQ(program_name_to_show(std::vector<std::string>{"mylog", ""}), "mylog");
  // A program without names gives an empty text, so a caller has to supply its own wording for an
  // unknown program.
  EXPECT_EQ(program_name_to_show(std::vector<std::string>{}), "");
}

TEST(PasteMethod, SettingNamesEachMethod) {
  EXPECT_EQ(paste_method_named("automatic"), PasteMethod::Automatic);
  EXPECT_EQ(paste_method_named("control-v"), PasteMethod::ControlV);
  EXPECT_EQ(paste_method_named("control-shift-v"), PasteMethod::ControlShiftV);
  EXPECT_EQ(paste_method_named("shift-insert"), PasteMethod::ShiftInsert);
  EXPECT_EQ(paste_method_named("type"), PasteMethod::Type);
  // Names must match exactly, including case, and "ctrl+v" is not taken as another spelling of
  // "control-v". An unknown name gives no value instead of Automatic, which leaves the choice of a
  // default to the caller.
  for (const char* unknown : {"", "Automatic", "ctrl+v"})
    EXPECT_EQ(paste_method_named(unknown), std::nullopt) << unknown;
  // Going from method to name and back catches a name that was changed in one direction only. The
  // list is written by hand, so a new method is covered here once it is added.
  for (auto method : {PasteMethod::Automatic, PasteMethod::ControlV, PasteMethod::ControlShiftV,
                      PasteMethod::ShiftInsert, PasteMethod::Type})
    EXPECT_EQ(paste_method_named(paste_method_name(method)), method);
}

}  // namespace
}  // namespace sonorix::delivery
