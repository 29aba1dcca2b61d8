// The cues in a PulseAudio server of the test's own, heard on its speakers' monitor: uploaded once,
// played at their volume, uploaded again on a restarted server, silent without one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio_test_support.h"
#include "platform/linux/cue_sounds.h"
#include "platform/linux/pulse_cue_output.h"

namespace sonorix::audio::testing {
namespace {

using namespace std::chrono_literals;
using platform::Cue;
using platform::linux_pulse::PulseCueOutput;

// The sink has the rate and channel count that heard() records with, so its monitor needs no
// conversion before peaks and lengths are compared.
const std::vector<std::string> kSpeakers = {
    "load-module module-null-sink sink_name=speakers rate=48000 channels=2 norewinds=1",
    "set-default-sink speakers",
};

constexpr int kRate = 48000;
constexpr int kQuiet = 64;  // below this a sample is silence

// The left channel of interleaved 16-bit stereo samples.
std::vector<std::int16_t> left_channel(const std::uint8_t* bytes, std::size_t size) {
  // A stereo frame is 4 bytes, the left sample in the first two. memcpy is used because a byte
  // pointer need not be aligned for 16-bit access.
  std::vector<std::int16_t> left(size / 4);
  for (std::size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], bytes + i * 4, 2);
  return left;
}

struct Burst {
  std::size_t length = 0;  // samples from the first to the last loud one
  int peak = 0;
};

// The sounds in `samples`, each ended by at least 100 ms of silence.
std::vector<Burst> bursts(const std::vector<std::int16_t>& samples) {
  std::vector<Burst> found;
  // Starting with a full second of assumed silence makes the first loud sample open a burst even
  // at index 0; otherwise found.back() would be called on an empty vector.
  std::size_t quiet = kRate, start = 0, last = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    int level = std::abs(static_cast<int>(samples[i]));
    if (level < kQuiet) {
      ++quiet;
      continue;
    }
    // 4800 quiet samples, 100 ms, separate two bursts; a shorter gap counts into the length of the
    // burst around it. Loud samples at 1000 and 3000 alone give one burst of length 2001.
    if (quiet >= kRate / 10) {
      found.push_back({});
      start = i;
    }
    quiet = 0;
    last = i;
    found.back().length = last - start + 1;
    found.back().peak = std::max(found.back().peak, level);
  }
  return found;
}

// Measures the source samples with the same threshold as the recording, so both sides lose the
// same kind of quiet edge. at(0) throws when no burst was found, where an index would read past
// the end.
Burst cue_as_shipped(Cue cue) {
  auto samples = platform::linux_pulse::cue_samples(cue);
  auto found = bursts(left_channel(samples.data(), samples.size()));
  EXPECT_EQ(found.size(), 1u);
  return found.at(0);
}

// What the speakers played while `act` ran: their monitor recorded for `seconds`, `act` run
// once the recording is under way.
std::vector<std::int16_t> heard(const PrivatePulseServer& server, const std::function<void()>& act,
                                double seconds = 3.0) {
  // timeout ends parec after the given time, which closes the pipe; that end of file is what
  // finishes the read loop below.
  std::string command = "timeout " + std::to_string(seconds) + " parec -s '" + server.address() +
                        "' --device=speakers.monitor --raw --format=s16le --rate=48000 "
                        "--channels=2 --latency-msec=10";
  FILE* recorder = popen(command.c_str(), "r");
  if (recorder == nullptr) throw std::runtime_error("cannot start parec");
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[4096];
  bool acted = false;
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, recorder)) > 0;) {
    bytes.insert(bytes.end(), buffer, buffer + got);
    // A second is 48000 frames of 4 bytes, so the threshold is 38400 bytes. Acting earlier could
    // lose the beginning of a cue before the recorder is running.
    if (!acted && bytes.size() >= kRate * 4 / 5) {  // 200 ms recorded: the monitor runs
      acted = true;
      act();
    }
  }
  pclose(recorder);
  EXPECT_TRUE(acted) << "nothing was recorded";
  // Clears the two lowest bits to keep whole frames: 4099 bytes become 4096.
  return left_channel(bytes.data(), bytes.size() & ~std::size_t{3});
}

// Counts the streams now playing on the server, one line each. A failure to run or parse the
// command gives -1, which cannot be mistaken for an idle server.
int sink_inputs(const PrivatePulseServer& server) {
  std::string command = "pactl -s '" + server.address() + "' list short sink-inputs | wc -l";
  FILE* list = popen(command.c_str(), "r");
  int count = -1;
  if (list != nullptr && std::fscanf(list, "%d", &count) != 1) count = -1;
  if (list != nullptr) pclose(list);
  return count;
}

MATCHER_P2(IsNear, expected, tolerance, "") {
  // The tolerance is a fraction of the expected value: 20000 with 0.03 accepts 19400 to 20600.
  return std::abs(static_cast<double>(arg) - expected) <= tolerance * expected;
}

TEST(CueOutput, UploadsBothCuesOnceAndPlaysEachFromItsStartAtItsVolume) {
  PrivatePulseServer server(kSpeakers);
  PulseCueOutput output(server.address());
  // One upload covers both cues: the count is 1 while the server lists two samples.
  ASSERT_TRUE(eventually([&] { return output.uploads() == 1; }));
  EXPECT_EQ(server.pactl("list samples short | grep -q sonorix-cue-start"), 0);
  EXPECT_EQ(server.pactl("list samples short | grep -q sonorix-cue-stop"), 0);

  auto played = bursts(heard(server, [&] {
    output.play(Cue::Start, 1.0);
    // The pause has to outlast the start cue and the 100 ms of silence that bursts() needs, or the
    // two cues would merge into one burst.
    std::this_thread::sleep_for(800ms);
    output.play(Cue::Stop, 0.25);
  }));
  Burst start = cue_as_shipped(Cue::Start), stop = cue_as_shipped(Cue::Stop);
  ASSERT_EQ(played.size(), 2u);
  EXPECT_THAT(played[0].peak, IsNear(start.peak, 0.03));
  EXPECT_THAT(played[0].length, IsNear(start.length, 0.05));
  EXPECT_THAT(played[1].peak, IsNear(stop.peak * 0.25, 0.05));
  EXPECT_GT(played[1].length, stop.length / 2);  // its quiet tail is below the threshold sooner
  EXPECT_EQ(output.uploads(), 1);
}

TEST(CueOutput, ACuePlayedAgainCutsOffTheOneStillPlaying) {
  PrivatePulseServer server(kSpeakers);
  PulseCueOutput output(server.address());
  ASSERT_TRUE(eventually([&] { return output.uploads() == 1; }));
  output.play(Cue::Stop, 0.5);  // 1.3 s long
  output.play(Cue::Start, 0.5);
  // Two different cues play side by side, and both must be seen before the stop cue is repeated,
  // while its first playing still lasts.
  ASSERT_TRUE(eventually([&] { return sink_inputs(server) == 2; }));
  output.play(Cue::Stop, 0.5);
  // Leaves the server time to act on the request. Had the repeated cue been added instead of
  // replacing the first, three streams would be listed.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(sink_inputs(server), 2) << "one stop cue and one start cue";
}

TEST(CueOutput, ARestartedServerGetsTheCuesAgain) {
  PrivatePulseServer server(kSpeakers);
  PulseCueOutput output(server.address());
  ASSERT_TRUE(eventually([&] { return output.uploads() == 1; }));
  ::testing::internal::CaptureStderr();
  server.restart();
  // The output is told nothing about the restart; it has to find the new server, whose sample
  // cache is empty, and upload by itself.
  ASSERT_TRUE(eventually([&] { return output.uploads() == 2; }));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a restart is no missing server";
  auto played = bursts(heard(
      server, [&] { output.play(Cue::Start, 1.0); }, 1.5));
  ASSERT_EQ(played.size(), 1u);
  EXPECT_THAT(played[0].peak, IsNear(cue_as_shipped(Cue::Start).peak, 0.03));
}

TEST(CueOutput, WithoutAServerCuesAreSilentAndToldOnceUntilAServerComes) {
  // Started and killed at once, so that the address and the startup script exist and restart() can
  // later bring a server up where the output is already looking.
  PrivatePulseServer server(kSpeakers);
  server.kill_now();
  ::testing::internal::CaptureStderr();
  {
    PulseCueOutput output(server.address());
    // Five attempts over about 250 ms, so that a message written for each failed play would show
    // up in the log comparison at the end.
    for (int i = 0; i < 5; ++i) {
      output.play(Cue::Start, 0.5);  // returns at once, playing nothing
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(output.uploads(), 0);

    server.restart();
    output.play(Cue::Stop, 0.5);  // finds no server yet, and has the output look again
    ASSERT_TRUE(eventually([&] { return output.uploads() == 1; }));
    auto played = bursts(heard(
        server, [&] { output.play(Cue::Start, 1.0); }, 1.5));
    EXPECT_EQ(played.size(), 1u);
  }
  // Read after the inner scope has destroyed the output, so anything it writes while shutting down
  // is part of the exact comparison.
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "Sounds: no sound server for the start and stop sounds (Connection refused)\n");
}

}  // namespace
}  // namespace sonorix::audio::testing
