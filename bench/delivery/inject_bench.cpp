// Speed of text delivery into a real zenity dialog on the headless desktop:
//   scripts/headless-session build-<dir>/bench/delivery/delivery_bench
// The paste path from call to return, how long the target took to fetch the text after the
// paste shortcut, and the typing fallback's characters per second. After the runs it checks that
// the dialogs received every character.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <thread>

#include "../../tests/integration/delivery/desktop_harness.h"
#include "delivery/text_injector.h"

namespace sonorix::delivery {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ZenityDialog;

constexpr int kRuns = 20;
const std::string kPasted = "Dictated sentence, pasted ✓ ";
const std::string kTyped =
    "Grüße aus Köln: 3 × 4 = 12, ½ € — “quoted” 😀\n\tzweite Zeile mit ÄÖÜ äöü ß and ASCII; "
    "日本語.\n";

// The real clipboard, noting when a target fetched the text.
class TimedClipboard final : public platform::Clipboard {
 public:
  std::expected<std::string, std::string> read_text() override { return real_->read_text(); }
  std::expected<void, std::string> write_text(std::string_view text,
                                              platform::ClipboardRetention retention) override {
    return real_->write_text(text, retention);
  }
  std::expected<platform::ClipboardContent, platform::ClipboardReadFailure> read_content(
      std::size_t byte_limit) override {
    return real_->read_content(byte_limit);
  }
  std::expected<void, std::string> write_content(
      const platform::ClipboardContent& content) override {
    return real_->write_content(content);
  }
  std::expected<void, std::string> write_primary_text(
      std::string_view text, platform::ClipboardRetention retention) override {
    return real_->write_primary_text(text, retention);
  }
  std::expected<platform::ClipboardContent, platform::ClipboardReadFailure> read_primary_content(
      std::size_t byte_limit) override {
    return real_->read_primary_content(byte_limit);
  }
  std::expected<void, std::string> write_primary_content(
      const platform::ClipboardContent& content) override {
    return real_->write_primary_content(content);
  }
  std::optional<Clock::time_point> wait_for_fetch(std::chrono::milliseconds timeout) override {
    fetched = real_->wait_for_fetch(timeout);
    return fetched;
  }
  std::optional<Clock::time_point> fetched;

 private:
  std::unique_ptr<platform::Clipboard> real_ = platform::make_clipboard();
};

// The real synthesizer, noting when the paste shortcut was complete.
class TimedKeyboard final : public platform::KeyboardSynthesizer {
 public:
  TimedKeyboard(std::unique_ptr<platform::KeyboardSynthesizer> real, Clock::time_point& released)
      : real_(std::move(real)), released_(released) {}
  std::expected<void, std::string> press(platform::Key key) override { return real_->press(key); }
  std::expected<void, std::string> release(platform::Key key) override {
    auto released = real_->release(key);
    released_ = Clock::now();
    return released;
  }
  std::expected<void, std::string> click(platform::Key key) override { return real_->click(key); }
  std::expected<void, std::string> type_text(std::string_view text) override {
    return real_->type_text(text);
  }
  void discard() override { real_->discard(); }

 private:
  std::unique_ptr<platform::KeyboardSynthesizer> real_;
  Clock::time_point& released_;
};

std::unique_ptr<ZenityDialog> paste_target, typing_target;

void open_paste_target();
void open_typing_target();

void BM_PastePath(benchmark::State& state) {
  open_paste_target();
  for (auto _ : state) {
    TimedClipboard clipboard;
    Clock::time_point shortcut_sent;
    std::ostringstream diagnostics;
    const InjectionPorts ports{
        .clipboard = clipboard,
        .make_keyboard =
            [&]() -> std::expected<std::unique_ptr<platform::KeyboardSynthesizer>, std::string> {
          auto real = platform::make_keyboard_synthesizer();
          if (!real) return std::unexpected(real.error());
          return std::make_unique<TimedKeyboard>(std::move(*real), shortcut_sent);
        },
        .focused_program = {},
        .sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
        .diagnostics = diagnostics,
    };
    const auto start = Clock::now();
    auto injected = inject_text(kPasted, {.method = PasteMethod::ControlV, .programs = {}}, ports);
    const auto end = Clock::now();
    state.counters["failed"] = injected && clipboard.fetched ? 0 : 1;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (clipboard.fetched)
      state.counters["fetch_ms"] =
          std::chrono::duration<double, std::milli>(*clipboard.fetched - shortcut_sent).count();
  }
}

void BM_TypingFallback(benchmark::State& state) {
  open_typing_target();
  const auto characters = static_cast<double>(g_utf8_strlen(kTyped.c_str(), -1));
  for (auto _ : state) {
    auto keyboard = platform::make_keyboard_synthesizer();
    const auto start = Clock::now();
    auto typed = keyboard ? (*keyboard)->type_text(kTyped) : std::unexpected(keyboard.error());
    const auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["failed"] = typed ? 0 : 1;
    state.SetIterationTime(seconds);
    state.counters["chars_per_s"] = characters / seconds;
  }
}

// Each benchmark gets its dialog just before its first run.
void open_paste_target() {
  // A previous text, so that every run restores it after the target fetched the new one.
  if (!paste_target)
    (void)platform::make_clipboard()->write_text("previous", platform::ClipboardRetention::Regular);
  if (!paste_target)
    paste_target = std::make_unique<ZenityDialog>(ZenityDialog::Kind::Entry, "Paste bench");
}
void report_delivery(const char* what, std::unique_ptr<ZenityDialog>& dialog,
                     const std::string& one_run, int runs);
void open_typing_target() {
  // Only one dialog may have the focus: the paste target is done by now.
  report_delivery("paste path", paste_target, kPasted, kRuns);
  if (!typing_target)
    typing_target = std::make_unique<ZenityDialog>(ZenityDialog::Kind::TextView, "Typing bench");
}

BENCHMARK(BM_PastePath)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingFallback)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// How many characters of `expected`, repeated, are missing from `received`.
long lost_characters(const std::string& received, const std::string& one_run, int runs) {
  std::string expected;
  for (int i = 0; i < runs; ++i) expected += one_run;
  const long difference = g_utf8_strlen(expected.c_str(), -1) - g_utf8_strlen(received.c_str(), -1);
  return received == expected ? 0 : std::max(difference, 1L);
}

void report_delivery(const char* what, std::unique_ptr<ZenityDialog>& dialog,
                     const std::string& one_run, int runs) {
  if (!dialog) return;
  const std::string received = dialog->submit();
  dialog.reset();
  std::cout << what << ": " << lost_characters(received, one_run, runs)
            << " characters lost or wrong over " << runs << " runs\n";
}

}  // namespace
}  // namespace sonorix::delivery

int main(int argc, char** argv) {
  using namespace sonorix::delivery;
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  benchmark::Initialize(&argc, argv);
  // The benchmarks run on a worker, like the "inject_text" task; this thread serves GTK.
  testing::while_serving_main_loop([&] {
    benchmark::RunSpecifiedBenchmarks();
    report_delivery("paste path", paste_target, kPasted, kRuns);
    report_delivery("typing fallback", typing_target, kTyped, kRuns);
  });
  benchmark::Shutdown();
  return 0;
}
