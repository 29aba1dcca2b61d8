// Transcription on this computer, measured through the real "process_audio" path: for models of
// the real tiny, base and small sizes (generated, so their cost is the real one), 5 s and
// 20 s takes, 2 and 4 threads: stop to text (p50 / p95) with the model already loaded, against
// whisper_full's own time in the same runs; the model's load time; the process's memory (RSS
// and PSS) before the load, while loaded and after the release; and the custom provider's stop
// to text with whisper-server holding the same model.
//
//   local_engine_bench [takes=5]            the table
//   local_engine_bench threads MODEL [max]  whisper_full for 1..max threads on one model

#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "local_engine/local_engine.h"
#include "logging/line_tap.h"
#include "services/process_audio.h"
#include "services/services_fixtures.h"

namespace sonorix::local_engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Both where model_file() writes and the engine's models folder, so a model can be named to the
// engine by its file name alone.
const fs::path kModels = SONORIX_BENCH_MODELS_DIR;
// What every window decodes to: a dictation's usual length (12 tokens). The models have the real
// sizes (f16, as published) with a hand-set decoder, so the encoder and each decoded token cost
// what they cost in the real models, and whisper-server decodes the same text.
constexpr const char* kScript = "this is a dictation of about the length people speak at once";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const double rank = p * static_cast<double>(values.size() - 1);
  const std::size_t low = static_cast<std::size_t>(std::floor(rank));
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

// A voice-like take, stereo at 48 kHz as the recorder keeps it.
audio::AppAudioState take(double seconds) {
  constexpr std::uint32_t kRate = 48000;
  const std::size_t frames = static_cast<std::size_t>(seconds * kRate);
  std::vector<float> samples(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The loudness rises and falls three times a second between 0 and 1. With the factor 0.2 and
    // the two tones, the signal stays below 0.3 and cannot clip.
    const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
    const float value = static_cast<float>(
        0.2 * swell * (std::sin(2 * M_PI * 180 * t) + 0.5 * std::sin(2 * M_PI * 360 * t)));
    samples[2 * i] = samples[2 * i + 1] = value;
  }
  return services::testing::recorded_state(std::move(samples), kRate, 2);
}

// Generates the model on first use and reuses the file afterwards. The name holds only the preset,
// so after a change to kScript or the generator the old files must be deleted to take effect. A
// failed generator ends the whole program.
fs::path model_file(const std::string& preset) {
  const fs::path file = kModels / ("bench-" + preset + "-f16-script.bin");
  if (!fs::exists(file)) {
    fs::create_directories(kModels);
    // The script stands in single quotes for the shell, so kScript must not contain one.
    const std::string command = std::string("python3 ") + SONORIX_MODEL_GENERATOR + " --preset " +
                                preset + " --ftype f16 --script '" + kScript + "' " +
                                file.string() + " 2> /dev/null";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "could not write %s\n", file.c_str());
      std::exit(1);
    }
  }
  return file;
}

struct Memory {
  double rss_mib = 0;
  double pss_mib = 0;
};

// RSS counts shared pages in full, PSS only this process's share of them. Both figures stay 0 if
// the file cannot be read.
Memory memory_now() {
  std::ifstream in("/proc/self/smaps_rollup");
  Memory memory;
  std::string key;
  long long kib = 0;
  std::string unit;
  while (in >> key) {
    if (key == "Rss:" || key == "Pss:") {
      in >> kib >> unit;
      (key == "Rss:" ? memory.rss_mib : memory.pss_mib) = static_cast<double>(kib) / 1024.0;
    } else {
      // Skips the rest of a line that is not wanted, including the address range in the first
      // line, so that the next word read is again a key.
      in.ignore(1 << 20, '\n');
    }
  }
  return memory;
}

// Polls until the engine holds a model (`held` true) or has let it go (false), and gives up after
// 120 s. The 2 ms step is also the precision of the load time that table() measures.
bool wait_for(const LocalEngine& engine, bool held) {
  const auto deadline = Clock::now() + 120s;
  while (engine.keeper().holds_model() != held) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

services::ProcessAudioArgs local_args(const std::string& model) {
  return {.api_key = "",
          .language = "en",
          .provider = "local",
          .stt_model = std::nullopt,
          .prompt = std::nullopt,
          .local_model = model};
}

// whisper_full's time of the last local transcription, from the engine's log line.
std::optional<double> last_full_ms(const logging::LineTap& log) {
  static const std::regex pattern("whisper_full ([0-9]+) ms");
  const auto messages = log.messages();
  // Searched from the newest message back, since the log also holds the lines of earlier takes.
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    std::smatch match;
    if (std::regex_search(*it, match, pattern)) return std::stod(match[1]);
  }
  return std::nullopt;
}

// `full` has an entry only for takes whose log line was found, so it can be shorter than
// `stop_to_text`, and it is empty when no log was given.
struct Timing {
  std::vector<double> stop_to_text;
  std::vector<double> full;
  int answered_without_text = 0;
};

// Sends one and the same recording through process_audio() `takes` times after the untimed pass.
// `log` is null for the custom provider, whose whisper_full runs in another process and leaves no
// line here.
Timing dictate(const services::ProviderSetup& setup, const services::ProcessAudioArgs& args,
               double seconds, int takes, const logging::LineTap* log) {
  const audio::AppAudioState state = take(seconds);
  Timing timing;
  services::process_audio(state, args, setup);  // untimed: warms caches and the thread pool
  for (int i = 0; i < takes; ++i) {
    const auto stopped = Clock::now();
    const core::CommandResult result = services::process_audio(state, args, setup);
    timing.stop_to_text.push_back(ms_since(stopped));
    if (!result) ++timing.answered_without_text;
    if (log) {
      if (auto full = last_full_ms(*log)) timing.full.push_back(*full);
    }
  }
  return timing;
}

// whisper-server with the same model, as the custom provider's real peer.
class WhisperServer {
 public:
  // Returns as soon as the child is forked, before the server can answer; server_ready() has to be
  // awaited before anything is timed.
  WhisperServer(const fs::path& model, int threads, int port) : port_(port) {
    pid_ = fork();
    if (pid_ == 0) {
      const std::string threads_text = std::to_string(threads);
      const std::string port_text = std::to_string(port);
      // The child shares the terminal or file the table goes to, so its output is discarded.
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      execl(SONORIX_WHISPER_SERVER, "whisper-server", "-m", model.c_str(), "-t",
            threads_text.c_str(), "--host", "127.0.0.1", "--port", port_text.c_str(),
            "--inference-path", "/v1/audio/transcriptions", static_cast<char*>(nullptr));
      // Reached only if execl() failed. _exit() leaves out the exit handlers and static
      // destructors the child inherited from the benchmark.
      _exit(127);
    }
  }
  ~WhisperServer() {
    // Waiting for the exit reaps the child and keeps an ending server from competing with the next
    // measurement for the processor.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }

 private:
  pid_t pid_;
  int port_;
};

// Polls with a one-second take. A text proves that the server is up, and so does a "No speech"
// error, because the take is only tones. Other errors are retried every 200 ms for up to 60 s.
bool server_ready(const std::string& base_url, const services::ProviderSetup& setup) {
  const auto deadline = Clock::now() + 60s;
  const audio::AppAudioState state = take(1);
  services::ProcessAudioArgs args{.api_key = "",
                                  .language = "en",
                                  .provider = "custom",
                                  .stt_model = std::nullopt,
                                  .prompt = std::nullopt};
  while (Clock::now() < deadline) {
    const auto result = services::process_audio(state, args, setup);
    if (result || result.error().find("No speech") != std::string::npos) return true;
    std::this_thread::sleep_for(200ms);
  }
  (void)base_url;
  return false;
}

// For each model and thread count, the local takes run first, then the engine must release its
// model, and only then does whisper-server run, so the two never hold the model at once. Returns 1
// if a model is not loaded or released in time.
int table(int takes) {
  std::printf(
      "| model | take | threads | stop → text p50 / p95 | whisper_full p50 | "
      "stop − whisper_full p50 | custom provider p50 / p95 |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  struct Footprint {
    std::string preset;
    double load_ms;
    Memory before, loaded, released;
  };
  std::vector<Footprint> footprints;
  // Each server gets a port of its own, so none has to wait for the previous one's to become free:
  // three models with two takes use 18700 to 18705.
  int port = 18700;
  for (const std::string preset : {"tiny", "base", "small"}) {
    const fs::path file = model_file(preset);
    const std::string name = file.filename().string();
    Footprint footprint{preset, 0, {}, {}, {}};
    for (const int threads : {2, 4}) {
      logging::LineTap log;
      // Gives freed heap pages back to the system, as otherwise leftovers of the previous engine
      // would count as memory in use before the load.
      malloc_trim(0);
      const Memory before = memory_now();
      // The idle time is short so that the release can be measured soon after the last take, yet
      // it must outlast the pauses between takes, or the model would be loaded again within a
      // timed run.
      auto engine = std::make_shared<LocalEngine>(
          LocalEngineConfig{.models_folder = kModels, .idle_release = 1500ms, .threads = threads});
      services::ProviderSetup setup = services::testing::local_setup("http://127.0.0.1:9");
      setup.local_speech = engine;
      const auto asked = Clock::now();
      if (!engine->prepare(name) || !wait_for(*engine, true)) return 1;
      const double load_ms = ms_since(asked);
      std::vector<Timing> local;
      for (const double seconds : {5.0, 20.0}) {
        local.push_back(dictate(setup, local_args(name), seconds, takes, &log));
      }
      const Memory loaded = memory_now();
      // Nothing asks for the release; it comes from the engine's idle time. Reading the memory
      // earlier would show the model still loaded.
      if (!wait_for(*engine, false)) return 1;
      malloc_trim(0);
      const Memory released = memory_now();
      int row = 0;
      for (const double seconds : {5.0, 20.0}) {
        std::string custom = "—";
        // The server is measured with 4 threads only. Rows with 2 threads show a dash, as does a
        // server that did not get ready.
        if (threads == 4) {
          WhisperServer server(file, threads, port++);
          services::ProviderSetup custom_setup = services::testing::local_setup(server.base_url());
          if (server_ready(server.base_url(), custom_setup)) {
            services::ProcessAudioArgs args{.api_key = "",
                                            .language = "en",
                                            .provider = "custom",
                                            .stt_model = std::nullopt,
                                            .prompt = std::nullopt};
            const Timing remote = dictate(custom_setup, args, seconds, takes, nullptr);
            char text[64];
            std::snprintf(text, sizeof text, "%.0f / %.0f ms", percentile(remote.stop_to_text, 0.5),
                          percentile(remote.stop_to_text, 0.95));
            custom = text;
          }
        }
        // Pairs the row with its local timing by position, so both loops over `seconds` must list
        // the same lengths in the same order.
        const Timing& mine = local[row++];
        // With no whisper_full time found there is nothing to take a percentile of, so the row
        // prints nan.
        const double full = mine.full.empty() ? NAN : percentile(mine.full, 0.5);
        // The difference is that of two medians, not the median of the differences per take: 480
        // ms and 450 ms print as +30 ms.
        std::printf("| %s | %.0f s | %d | %.0f / %.0f ms | %.0f ms | %+.0f ms | %s |\n",
                    preset.c_str(), seconds, threads, percentile(mine.stop_to_text, 0.5),
                    percentile(mine.stop_to_text, 0.95), full,
                    percentile(mine.stop_to_text, 0.5) - full, custom.c_str());
        std::fflush(stdout);
      }
      if (threads == 4) footprint = {preset, load_ms, before, loaded, released};
      // Marks the rows above as distorted: a take that had to wait for the model includes its load
      // time.
      if (log.text().find("is loaded when the dictation stops") != std::string::npos) {
        std::printf("(a load happened on the stop path)\n");
      }
    }
    footprints.push_back(footprint);
  }
  std::printf(
      "\n| model | load (prepare → ready) | RSS / PSS before | while loaded | after release |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const Footprint& f : footprints) {
    std::printf("| %s | %.0f ms | %.0f / %.0f MiB | %.0f / %.0f MiB | %.0f / %.0f MiB |\n",
                f.preset.c_str(), f.load_ms, f.before.rss_mib, f.before.pss_mib, f.loaded.rss_mib,
                f.loaded.pss_mib, f.released.rss_mib, f.released.pss_mib);
  }
  return 0;
}

// Each thread count gets a new engine, loaded before the takes, so the times hold neither the load
// nor anything kept from the previous count. `preset` must be one the generator knows.
int thread_sweep(const std::string& preset, int most) {
  const fs::path file = model_file(preset);
  std::printf("| threads | whisper_full, 5 s take (median of 3) |\n|---|---|\n");
  for (int threads = 1; threads <= most; ++threads) {
    logging::LineTap log;
    auto engine = std::make_shared<LocalEngine>(
        LocalEngineConfig{.models_folder = kModels, .threads = threads});
    services::ProviderSetup setup = services::testing::local_setup("http://127.0.0.1:9");
    setup.local_speech = engine;
    if (!engine->prepare(file.filename().string()) || !wait_for(*engine, true)) return 1;
    const Timing timing = dictate(setup, local_args(file.filename().string()), 5, 3, &log);
    std::printf("| %d | %.0f ms |\n", threads, percentile(timing.full, 0.5));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace sonorix::local_engine

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "threads") {
    return sonorix::local_engine::thread_sweep(argc > 2 ? argv[2] : "base",
                                               argc > 3 ? std::atoi(argv[3]) : 12);
  }
  // At least two takes are made: "1", or a word that atoi() reads as 0, gives 2, and no argument
  // gives 5.
  return sonorix::local_engine::table(argc > 1 ? std::max(2, std::atoi(argv[1])) : 5);
}
