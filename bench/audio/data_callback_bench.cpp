// Cost of the recording's data callback for one 10 ms buffer: level, event, append.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/audio_state.h"
#include "audio/recorder.h"
#include "core/event_sink.h"

namespace sonorix::audio {
namespace {

class DiscardingEvents : public core::EventSink {
 public:
  void emit(std::string_view, const Json& payload) override { benchmark::DoNotOptimize(payload); }
};

// About five minutes of buffers; then the record starts over, as the next recording would.
constexpr std::int64_t kBuffersPerRecording = 30'000;

// `fresh_memory`: every recording grows a newly allocated buffer (the process's first
// recording); otherwise the capacity of the previous one is kept, as a start does.
void data_callback(benchmark::State& bench, std::size_t frames, std::size_t channels,
                   bool fresh_memory) {
  std::vector<float> buffer(frames * channels);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = 0.3f * std::sin(0.05f * float(i));
  DiscardingEvents events;
  auto state = make_app_audio_state();
  auto on_data = recording_data_callback(state, &events);
  if (!fresh_memory) {  // an earlier recording of full length has left its capacity behind
    auto& samples = (*state->lock())->samples;
    samples.resize(static_cast<std::size_t>(kBuffersPerRecording) * buffer.size());
    samples.clear();
  }
  std::int64_t appended = 0;
  for (auto _ : bench) {
    on_data(buffer);
    if (++appended == kBuffersPerRecording) {
      bench.PauseTiming();
      auto& samples = (*state->lock())->samples;
      if (fresh_memory)
        std::vector<float>().swap(samples);
      else
        samples.clear();
      appended = 0;
      bench.ResumeTiming();
    }
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(buffer.size()));
}

void BM_DataCallbackMono44k(benchmark::State& bench) { data_callback(bench, 441, 1, false); }
void BM_DataCallbackStereo48k(benchmark::State& bench) { data_callback(bench, 480, 2, false); }
void BM_DataCallbackMono44kFreshMemory(benchmark::State& bench) {
  data_callback(bench, 441, 1, true);
}
void BM_DataCallbackStereo48kFreshMemory(benchmark::State& bench) {
  data_callback(bench, 480, 2, true);
}

BENCHMARK(BM_DataCallbackMono44k);
BENCHMARK(BM_DataCallbackStereo48k);
BENCHMARK(BM_DataCallbackMono44kFreshMemory);
BENCHMARK(BM_DataCallbackStereo48kFreshMemory);

}  // namespace
}  // namespace sonorix::audio
