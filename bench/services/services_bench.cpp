// Speech services: preparing the upload, the stop-to-reply overhead and the stream splitter.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_state.h"
#include "services/line_splitter.h"
#include "services/polish_stream_reader.h"
#include "services/process_audio.h"
#include "services/upload_audio.h"
#include "services/wav_encoding.h"
#include "support/http_test_server.h"

namespace sonorix::services {
namespace {

// Gives the same samples on each call, so runs can be compared. The unsigned state wraps modulo
// 2^32; read as signed and divided by 2^31 it falls between -1 and 1, and the factor 0.3 narrows
// that to between -0.3 and 0.3. The first step turns 12345 into 87628868, which becomes a sample
// of about 0.0122.
std::vector<float> speech_like(std::size_t count) {
  std::vector<float> samples(count);
  std::uint32_t state = 12345;
  for (float& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<float>(static_cast<std::int32_t>(state)) / 2147483648.0f * 0.3f;
  }
  return samples;
}

audio::AppAudioState recorded(std::vector<float> samples, std::uint32_t rate,
                              std::uint16_t channels) {
  audio::AppAudioState state = audio::make_app_audio_state();
  // The lock is held until record goes out of scope on return, so the benchmarks can take it again
  // afterwards.
  auto record = state->lock();
  (*record)->samples = std::move(samples);
  (*record)->sample_rate = rate;
  (*record)->channels = channels;
  return state;
}

// Counts single floats over both channels: 300 * 48000 * 2 = 28,800,000 samples, or 115,200,000
// bytes at four bytes each.
constexpr std::size_t kStereo300s = 300 * 48000 * 2;

// Snapshot under the lock, downmix and WAV encoding of 300 s of stereo 48 kHz.
void BM_SnapshotDownmixEncode_300sStereo48k(benchmark::State& state) {
  const audio::AppAudioState audio_state = recorded(speech_like(kStereo300s), 48000, 2);
  // The snapshot, mono and WAV buffers are created and freed within each iteration, so their
  // allocation is part of the measured time.
  for (auto _ : state) {
    auto snapshot = audio::take_snapshot(audio_state);
    auto mono = downmix_to_mono(snapshot->samples, snapshot->channels);
    auto wav = encode_wav(mono, snapshot->sample_rate);
    benchmark::DoNotOptimize(wav->data());
  }
  // The rate is based on the input samples, not on the WAV produced, so it can be set beside the
  // memcpy rates below.
  state.SetBytesProcessed(state.iterations() * kStereo300s * sizeof(float));
}
BENCHMARK(BM_SnapshotDownmixEncode_300sStereo48k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: copying the same input bytes once into a new buffer, as the snapshot does.
void BM_Memcpy_300sStereo48k(benchmark::State& state) {
  const std::vector<float> source = speech_like(kStereo300s);
  for (auto _ : state) {
    // Allocated inside the loop on purpose of the measurement: each iteration pays for a new
    // buffer, which the constructor fills with zeros before the copy.
    std::vector<float> copy(source.size());
    std::memcpy(copy.data(), source.data(), source.size() * sizeof(float));
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy as a dead
    // store.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kStereo300s * sizeof(float));
}
BENCHMARK(BM_Memcpy_300sStereo48k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same copy into a buffer that is already allocated and touched: the pure copy cost.
void BM_MemcpyPrefaulted_300sStereo48k(benchmark::State& state) {
  const std::vector<float> source = speech_like(kStereo300s);
  // Filling with 1.0f before the loop writes to the whole buffer, so first-touch page faults stay
  // out of the timing.
  std::vector<float> copy(source.size(), 1.0f);
  for (auto _ : state) {
    std::memcpy(copy.data(), source.data(), source.size() * sizeof(float));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kStereo300s * sizeof(float));
}
BENCHMARK(BM_MemcpyPrefaulted_300sStereo48k)->Unit(benchmark::kMillisecond)->UseRealTime();

// For information: the extra step a take above the upload limit pays (300 s mono 48 kHz).
void BM_ResampleOverLimit_300sMono48k(benchmark::State& state) {
  const std::vector<float> mono = speech_like(300 * 48000);
  for (auto _ : state) {
    auto reduced = fit_upload_limit(mono, 48000);
    benchmark::DoNotOptimize(reduced.mono.data());
  }
}
BENCHMARK(BM_ResampleOverLimit_300sMono48k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole "process_audio" call for a 30 s mono 44.1 kHz take against a local server that
// answers at once.
void BM_ProcessAudioStopToReply_30sMono44k(benchmark::State& state) {
  // The server, client and recording are set up before the timed loop, so only process_audio is
  // measured.
  sonorix::testing::LocalHttpServer server([](httplib::Server& s) {
    // Reads and discards the upload, then answers.
    s.Post("/v1/audio/transcriptions",
           httplib::Server::HandlerWithContentReader([](const httplib::Request&,
                                                        httplib::Response& response,
                                                        const httplib::ContentReader& reader) {
             // Both callbacks must return true: false would make httplib stop reading the body.
             // They keep nothing, so the server adds little to the time.
             reader([](const httplib::MultipartFormData&) { return true; },
                    [](const char*, std::size_t) { return true; });
             response.set_content(R"({"text":"ok"})", "application/json");
           }));
  });
  // One client per run of this function. As each repetition calls the function again, each of the
  // 20 measurements starts with a new client and a new server.
  auto client = std::make_shared<HttpClient>();  // production settings
  ProviderSetup setup;
  setup.endpoints = {server.base_url(), server.base_url(), server.base_url()};
  setup.client = [client] { return client; };
  const audio::AppAudioState audio_state = recorded(speech_like(30 * 44100), 44100, 1);
  const ProcessAudioArgs args{"sk-test-FAKE-0000", "en", "groq", std::nullopt, std::nullopt};
  for (auto _ : state) {
    auto reply = process_audio(audio_state, args, setup);
    // Marks the run as failed, so an early error is not reported as a fast reply.
    if (!reply) state.SkipWithError(reply.error().c_str());
  }
}
// Wall-clock time matters here because the call waits for a reply from another party. One
// iteration per repetition gives 20 separate samples, reported only as aggregates such as the mean
// and median.
BENCHMARK(BM_ProcessAudioStopToReply_30sMono44k)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

// The size is tested before each append, so the stream ends on a complete event and may run
// slightly past 1,048,576 bytes. The first event is 72 bytes long, including the blank line that
// ends it; later ones grow with the digits of i.
std::string one_megabyte_stream() {
  std::string stream;
  for (int i = 0; stream.size() < (1 << 20); ++i)
    stream += R"(data: {"id":"c1","choices":[{"index":0,"delta":{"content":"word )" +
              std::to_string(i) + R"("}}]})" + "\n\n";
  return stream;
}

// One byte per call is the finest possible split: each line arrives in pieces, so the cost per
// call dominates.
void BM_LineSplitter_1MB_1ByteChunks(benchmark::State& state) {
  const std::string stream = one_megabyte_stream();
  for (auto _ : state) {
    LineSplitter splitter;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < stream.size(); ++i)
      splitter.feed(std::string_view(stream).substr(i, 1), [&](std::string_view) { ++lines; });
    // Takes the same counting callback as feed, so lines handed over at the end are counted too.
    splitter.finish([&](std::string_view) { ++lines; });
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_LineSplitter_1MB_1ByteChunks)->Unit(benchmark::kMillisecond);

// The same stream through the whole reader: line rules, JSON parsing and one event per piece.
void BM_PolishStreamReader_1MB_1ByteChunks(benchmark::State& state) {
  const std::string stream = one_megabyte_stream();
  for (auto _ : state) {
    std::size_t pieces = 0;
    // The default-constructed expected means success, so the callback accepts each piece and the
    // reader is never given an error by it.
    PolishStreamReader reader([&pieces](const std::string&) {
      ++pieces;
      return std::expected<void, std::string>{};
    });
    for (std::size_t i = 0; i < stream.size(); ++i)
      (void)reader.read_chunk(std::string_view(stream).substr(i, 1));
    (void)reader.finish();
    benchmark::DoNotOptimize(pieces);
  }
  state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_PolishStreamReader_1MB_1ByteChunks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sonorix::services
