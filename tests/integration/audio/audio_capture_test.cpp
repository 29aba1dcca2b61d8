// Recording and the microphone test against the headless desktop's PulseAudio server and its
// virtual microphones (see tests/support/mics.pa).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audio_test_support.h"
#include "live_audio.h"
#include "platform/audio_input.h"
#include "signal_compare.h"

namespace sonorix::audio::testing {
namespace {

// Calls that name no device are expected to record from this one, so mono at 44100 Hz is how the
// tests recognise the default.
constexpr const char* kMono44 = "Test Mic Mono 44k";
constexpr const char* kStereo48 = "Test Mic Stereo 48k";

// GoogleTest builds a new fixture for each test, so neither the live audio nor the folder carries
// over from one test to the next.
class AudioCaptureTest : public ::testing::Test {
 protected:
  LiveAudio live{[] { return platform::make_audio_input(); }};
  TempFolder folder;

  // Plays `file` into a feed sink (blocking), then lets half a second more arrive.
  void play_into(const std::string& sink, const std::filesystem::path& file,
                 std::size_t tail_samples) {
    // Playback waits for the first samples, otherwise the start of the file could be gone before
    // the stream delivers.
    ASSERT_TRUE(eventually([&] { return live.sample_count() > 0; })) << "the stream delivers";
    ASSERT_EQ(run("paplay --device=" + sink + " '" + file.string() + "'"), 0);
    // The end of paplay does not prove that the last samples reached the recording, so the count
    // is taken here and must still grow by the tail: 22050 mono samples are half a second at 44100
    // Hz.
    std::size_t played = live.sample_count();
    ASSERT_TRUE(eventually([&] { return live.sample_count() >= played + tail_samples; }));
  }

  std::filesystem::path tone_file(const char* name, std::uint32_t rate, std::uint16_t channels,
                                  const std::function<float(std::size_t frame, int ch)>& wave,
                                  std::size_t frames) {
    // Samples are stored frame by frame, as the WAV data expects: 24000 stereo frames become 48000
    // floats, left before right.
    std::vector<float> samples;
    for (std::size_t f = 0; f < frames; ++f)
      for (int ch = 0; ch < channels; ++ch) samples.push_back(wave(f, ch));
    auto path = folder.path() / name;
    write_float_wav(path, rate, channels, samples);
    return path;
  }
};

TEST_F(AudioCaptureTest, TheDeviceListIsTheMicrophonesInServerOrderWithoutMonitors) {
  auto list = live.call("get_audio_devices");
  ASSERT_TRUE(list.has_value()) << list.error();
  Json expected = Json::array();
  // The id is the name itself, so the two USB entries are equal and both must still be listed.
  for (const char* name : {kMono44, kStereo48, "USB Microphone", "USB Microphone"})
    expected.push_back(Json{{"id", name}, {"name", name}});
  EXPECT_EQ(*list, expected);
}

TEST_F(AudioCaptureTest, ASpokenSentenceIsCapturedFaithfullyFromTheDefaultMicrophone) {
  auto speech = folder.path() / "speech.wav";
  auto reference = folder.path() / "reference.wav";
  ASSERT_EQ(run("espeak-ng -w '" + speech.string() +
                "' 'Please call Stella comma ask her to bring these things with her from the "
                "store period'"),
            0);
  // The raw floats come from the converted 16-bit file, not from the synthesised one, so the
  // expected signal holds the very samples that are played.
  ASSERT_EQ(run("sox '" + speech.string() + "' -r 44100 -c 1 -b 16 '" + reference.string() +
                "' && sox '" + reference.string() + "' -t f32 '" +
                (folder.path() / "reference.raw").string() + "'"),
            0);
  auto expected = read_raw_floats(folder.path() / "reference.raw");
  ASSERT_GT(expected.size(), 44100u);

  ASSERT_TRUE(succeeded(live.call("start_recording")));
  play_into("feed_mono44", reference, 22050);
  ASSERT_TRUE(succeeded(live.call("stop_recording")));

  auto recorded = take_snapshot(live.audio).value();
  EXPECT_EQ(recorded.channels, 1);
  EXPECT_EQ(recorded.sample_rate, 44100u);
  // The recording also holds the time before and after playback, so the sentence has to be
  // searched for within it. 441 samples are 10 ms at 44100 Hz.
  auto match = match_signal(expected, recorded.samples, 441);
  ASSERT_TRUE(match.has_value()) << "the sentence is in the recording";
  EXPECT_GE(match->envelope_correlation, 0.95);
  // One decibel allows an amplitude about 12 percent off.
  EXPECT_LE(std::fabs(match->level_difference_db), 1.0);
  // 4410 mono samples are 100 ms, so this bound leaves ample room: a recording of 132300 samples
  // needs more than 30 levels, where 10 ms buffers would give about 300.
  EXPECT_GT(live.events.count("audio-level"), recorded.samples.size() / 4410)
      << "a level for every buffer of about 10 ms";
}

TEST_F(AudioCaptureTest, AStereoMicrophoneRecordsInterleavedFramesAtItsOwnRate) {
  auto left_only = tone_file(
      "left.wav", 48000, 2,
      [](std::size_t f, int ch) {
        // Only the left channel sounds, so swapped or mixed channels would show up in the peaks.
        return ch == 0 ? 0.5f * std::sin(2 * std::numbers::pi_v<float> * 440 * f / 48000) : 0.0f;
      },
      24000);
  ASSERT_TRUE(succeeded(live.call("start_recording", kStereo48)));
  play_into("feed_st48", left_only, 24000);
  ASSERT_TRUE(succeeded(live.call("stop_recording")));

  auto recorded = take_snapshot(live.audio).value();
  EXPECT_EQ(recorded.channels, 2);
  EXPECT_EQ(recorded.sample_rate, 48000u);
  // The loop below reads samples in pairs and relies on whole frames; an odd count would take it
  // past the end.
  ASSERT_EQ(recorded.samples.size() % 2, 0u);
  float left_peak = 0, right_peak = 0;
  for (std::size_t i = 0; i < recorded.samples.size(); i += 2) {
    left_peak = std::max(left_peak, std::fabs(recorded.samples[i]));
    right_peak = std::max(right_peak, std::fabs(recorded.samples[i + 1]));
  }
  EXPECT_NEAR(left_peak, 0.5f, 0.01f);
  EXPECT_EQ(right_peak, 0.0f);
}

TEST_F(AudioCaptureTest, SilenceMetersZeroAndAFullScaleSquareWaveMetersOne) {
  ASSERT_TRUE(succeeded(live.call("start_recording", kStereo48)));
  // Waiting for ten levels keeps the zero check from passing on an empty list.
  ASSERT_TRUE(eventually([&] { return live.events.count("audio-level") >= 10; }));
  for (const auto& level : live.events.payloads("audio-level")) EXPECT_EQ(level, Json(0.0f));

  auto square = tone_file(
      "square.wav", 48000, 2, [](std::size_t f, int) { return (f / 24) % 2 == 0 ? 1.0f : -1.0f; },
      14400);
  play_into("feed_st48", square, 4800);
  ASSERT_TRUE(succeeded(live.call("stop_recording")));
  float loudest = 0;
  for (const auto& level : live.events.payloads("audio-level"))
    loudest = std::max(loudest, level.get<float>());
  EXPECT_FLOAT_EQ(loudest, 1.0f);
}

TEST_F(AudioCaptureTest, NamesThatMatchNoMicrophoneExactlyRecordTheDefault) {
  // In turn: wrong case, a trailing space, a monitor's name and an unknown name.
  for (const char* name : {"test mic stereo 48k", "Test Mic Stereo 48k ", "Monitor of Speakers",
                           "No Such Microphone"}) {
    ASSERT_TRUE(succeeded(live.call("start_recording", name))) << name;
    ASSERT_TRUE(succeeded(live.call("stop_recording")));
    auto recorded = take_snapshot(live.audio).value();
    // Only the format is checked, so nothing is played; picking the stereo microphone would show
    // as two channels at 48000 Hz.
    EXPECT_EQ(recorded.channels, 1) << name;
    EXPECT_EQ(recorded.sample_rate, 44100u) << name;
  }
}

TEST_F(AudioCaptureTest, TwoMicrophonesWithOneNameSelectTheFirst) {
  auto tone = tone_file(
      "tone.wav", 16000, 1,
      [](std::size_t f, int) {
        return 0.5f * std::sin(2 * std::numbers::pi_v<float> * 300 * f / 16000);
      },
      8000);
  struct Case {
    const char* feed;
    bool heard;
  };
  // Both rounds record under the same shared name and only the fed microphone changes, so the
  // second round must stay quiet.
  for (auto [feed, heard] : {Case{"feed_dupA", true}, Case{"feed_dupB", false}}) {
    ASSERT_TRUE(succeeded(live.call("start_recording", "USB Microphone")));
    play_into(feed, tone, 4000);
    ASSERT_TRUE(succeeded(live.call("stop_recording")));
    auto recorded = take_snapshot(live.audio).value();
    EXPECT_EQ(recorded.sample_rate, 16000u);
    float peak = 0;
    for (float s : recorded.samples) peak = std::max(peak, std::fabs(s));
    // The tone peaks at 0.5, and the threshold of 0.4 leaves room for small losses on the way.
    EXPECT_EQ(peak > 0.4f, heard) << feed;
  }
}

TEST_F(AudioCaptureTest, TheMicTestSwitchesDevicesAndFallsSilentWhenStopped) {
  ASSERT_TRUE(succeeded(live.call("start_mic_test")));
  ASSERT_TRUE(eventually([&] { return live.events.count("mic-test-level") >= 5; }));
  ASSERT_TRUE(succeeded(live.call("start_mic_test", kStereo48)));
  // Counted after the switching call has returned, so levels from before the switch cannot satisfy
  // the wait for five more.
  std::size_t switched = live.events.count("mic-test-level");
  ASSERT_TRUE(eventually([&] { return live.events.count("mic-test-level") >= switched + 5; }));

  // A recording runs alongside on its own stream.
  ASSERT_TRUE(succeeded(live.call("start_recording")));
  ASSERT_TRUE(succeeded(live.call("stop_mic_test")));
  std::size_t after_stop = live.events.count("mic-test-level");
  // Ten recording levels give a microphone test that was still running time to send something,
  // which the unchanged count below would reveal.
  ASSERT_TRUE(eventually([&] { return live.events.count("audio-level") >= 10; }));
  ASSERT_TRUE(succeeded(live.call("stop_recording")));
  EXPECT_EQ(live.events.count("mic-test-level"), after_stop);
  for (const auto& level : live.events.payloads("mic-test-level")) EXPECT_EQ(level, Json(0.0f));
}

}  // namespace
}  // namespace sonorix::audio::testing
