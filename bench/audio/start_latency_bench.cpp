// Time from "start_recording" called to the first buffer delivered, over 50 starts on the
// default virtual microphone, and the process's CPU while a recording runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio_commands.h"
#include "audio/audio_state.h"
#include "core/command_catalog.h"
#include "core/event_names.h"
#include "core/managed_state.h"

namespace sonorix::audio {
namespace {

using Clock = std::chrono::steady_clock;

// Keeps the time of the first level event since the last reset(). The mutex guards that time,
// because events may be emitted on another thread than the one that resets and waits.
class FirstLevel : public core::EventSink {
 public:
  void emit(std::string_view name, const Json&) override {
    if (name != core::events::kAudioLevel) return;
    std::lock_guard lock(mutex_);
    // Later level events of the same recording must not move the time, or wait() would report a
    // later buffer than the first.
    if (!first_) first_ = Clock::now();
    changed_.notify_all();
  }
  void reset() {
    std::lock_guard lock(mutex_);
    first_.reset();
  }
  bool wait(Clock::time_point& at) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before sleeping, so an event that came before this call is not
    // missed. After 5 s without one the result is false and `at` stays as it was.
    if (!changed_.wait_for(lock, std::chrono::seconds(5), [this] { return first_.has_value(); }))
      return false;
    at = *first_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> first_;
};

struct Commands {
  Commands() {
    state.manage(make_app_audio_state());
    state.manage(make_mic_test_state());
    bind_audio_commands(catalog);
  }
  bool call(const char* name) {
    core::CommandArgs args;
    // Every argument the command declares gets an empty value, so the benchmarks need not know the
    // parameters. `name` must be in the catalog, since the result of find() is used directly.
    for (const auto& arg : catalog.find(name)->args) args.set(arg.key, std::monostate{});
    core::CommandContext context{&events, &state, nullptr};
    return catalog.find(name)->handler(args, context).has_value();
  }
  core::ManagedState state;
  FirstLevel events;
  core::CommandCatalog catalog;
};

// Nearest rank: of 50 values, 0.95 gives 0.95 × 49 + 0.5 = 47.05, so index 47. `values` must not
// be empty. It is sorted as a copy, which leaves the caller's first element the first start.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * double(values.size() - 1) + 0.5)];
}

void BM_StartToFirstBuffer(benchmark::State& bench) {
  Commands commands;
  std::vector<double> millis;
  std::vector<double> call_millis;  // until "start_recording" returns
  for (auto _ : bench) {
    for (int start = 0; start < 50; ++start) {
      // Without this, wait() would return at once with the time of the previous recording.
      commands.events.reset();
      auto called = Clock::now();
      if (!commands.call("start_recording")) {
        bench.SkipWithError("start_recording failed (run inside scripts/headless-session)");
        return;
      }
      call_millis.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - called).count());
      Clock::time_point first;
      if (!commands.events.wait(first)) {
        bench.SkipWithError("no buffer arrived");
        return;
      }
      millis.push_back(std::chrono::duration<double, std::milli>(first - called).count());
      commands.call("stop_recording");
    }
  }
  bench.counters["median_ms"] = percentile(millis, 0.5);
  bench.counters["p95_ms"] = percentile(millis, 0.95);
  bench.counters["call_median_ms"] = percentile(call_millis, 0.5);
  bench.counters["call_p95_ms"] = percentile(call_millis, 0.95);
  bench.counters["first_ms"] = millis.front();  // includes connecting to the server
}
// One iteration already holds the 50 starts, so the library must not choose a count of its own.
BENCHMARK(BM_StartToFirstBuffer)->Iterations(1)->Unit(benchmark::kMillisecond);

// User plus kernel time of all threads of the process, so work done on audio threads counts too.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The capture path alone (no web view): process CPU while recording 5 s.
void BM_RecordingProcessCpu(benchmark::State& bench) {
  Commands commands;
  for (auto _ : bench) {
    if (!commands.call("start_recording")) {
      bench.SkipWithError("start_recording failed (run inside scripts/headless-session)");
      return;
    }
    double cpu_before = cpu_seconds();
    auto wall_before = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    double cpu = cpu_seconds() - cpu_before;
    double wall = std::chrono::duration<double>(Clock::now() - wall_before).count();
    commands.call("stop_recording");
    // Divided by the measured time, as a sleep may overrun: 0.05 s of CPU in 5 s is 1 %. Several
    // busy threads can exceed 100 %.
    bench.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
  }
}
BENCHMARK(BM_RecordingProcessCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sonorix::audio
