// Hotkey latency: from the X key press (injected with XTest, as xdotool does, or by running
// xdotool itself) to "hotkey-pressed" leaving the key handler. Run inside the headless desktop:
//   scripts/headless-session build-<dir>/bench/shell/shell_hotkey_latency_bench
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/linux/gtk_native_window.h"
#include "shell/setup_step.h"

namespace {

using Clock = std::chrono::steady_clock;

class TimingSink : public sonorix::core::EventSink {
 public:
  void emit(std::string_view name, const sonorix::Json&) override {
    if (name == "hotkey-pressed") delivered = Clock::now();
  }
  std::optional<Clock::time_point> delivered;
};

// The running shell with its window, set up once for all runs.
struct Harness {
  Harness() {
    gtk_init_check(nullptr, nullptr);
    std::ifstream file(SONORIX_ICON_PNG, std::ios::binary);
    icon.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    native = sonorix::platform::make_gtk_native_window(GTK_WINDOW(window));
    context.events = &sink;
    context.request_exit = [](int) {};
    context.icon_png = icon;
    context.audio_state = sonorix::audio::make_app_audio_state();
    auto made = sonorix::shell::run_setup_step(context);
    if (!made) std::abort();
    shell = std::move(*made);
    injector = XOpenDisplay(nullptr);
    control = XKeysymToKeycode(injector, XK_Control_L);
    space = XKeysymToKeycode(injector, XK_space);
  }

  // Waits, in the main loop, for the handler to send the event.
  Clock::duration wait_for_event(Clock::time_point pressed) {
    while (!sink.delivered) g_main_context_iteration(nullptr, TRUE);
    return *sink.delivered - pressed;
  }

  // Lets the releases arrive, so the next press is a new one.
  void settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    sink.delivered.reset();
  }

  std::vector<unsigned char> icon;
  TimingSink sink;
  GtkWidget* window = nullptr;
  std::unique_ptr<sonorix::platform::NativeWindow> native;
  sonorix::shell::SetupContext context;
  std::unique_ptr<sonorix::shell::Shell> shell;
  Display* injector = nullptr;
  KeyCode control = 0;
  KeyCode space = 0;
};

Harness& harness() {
  static Harness instance;
  return instance;
}

void report(benchmark::State& state, std::vector<double> samples_us) {
  std::ranges::sort(samples_us);
  const auto at = [&](double q) {
    return samples_us[static_cast<std::size_t>(q * static_cast<double>(samples_us.size() - 1))];
  };
  state.counters["median_us"] = at(0.5);
  state.counters["p95_us"] = at(0.95);
  state.counters["max_us"] = samples_us.back();
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The press as xdotool makes it: XTest key events on a separate X connection.
void BM_HotkeyLatencyFromXTestPress(benchmark::State& state) {
  Harness& h = harness();
  h.settle();
  std::vector<double> samples;
  for (auto _ : state) {
    const auto pressed = Clock::now();
    XTestFakeKeyEvent(h.injector, h.control, True, CurrentTime);
    XTestFakeKeyEvent(h.injector, h.space, True, CurrentTime);
    XFlush(h.injector);
    const auto latency = h.wait_for_event(pressed);
    state.SetIterationTime(std::chrono::duration<double>(latency).count());
    samples.push_back(micros(latency));
    XTestFakeKeyEvent(h.injector, h.space, False, CurrentTime);
    XTestFakeKeyEvent(h.injector, h.control, False, CurrentTime);
    XFlush(h.injector);
    h.settle();
  }
  report(state, samples);
}
BENCHMARK(BM_HotkeyLatencyFromXTestPress)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The whole `xdotool key ctrl+space` command, including starting the process: an upper bound.
void BM_HotkeyLatencyFromXdotoolCommand(benchmark::State& state) {
  Harness& h = harness();
  h.settle();
  std::vector<double> samples;
  for (auto _ : state) {
    const auto started = Clock::now();
    if (std::system("xdotool key ctrl+space") != 0) state.SkipWithError("xdotool failed");
    const auto latency = h.wait_for_event(started);
    state.SetIterationTime(std::chrono::duration<double>(latency).count());
    samples.push_back(micros(latency));
    h.settle();
  }
  report(state, samples);
}
BENCHMARK(BM_HotkeyLatencyFromXdotoolCommand)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
