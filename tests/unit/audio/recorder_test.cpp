/*
 * Covers the recording commands from start to kept take, using the fixture's fake streams.
 * Delivered buffers are appended to a shared record and announced as audio-level events; a stop
 * discards the stream but leaves the samples for snapshots and keep_take. The tests also fix what
 * remains after a start fails at different stages, how a broken record is answered, and when the
 * recording observer is called.
 */
#include "audio/recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "audio_commands_fixture.h"
#include "logging/line_tap.h"

namespace sonorix::audio::testing {
namespace {

using ::testing::ElementsAre;

class RecorderTest : public AudioCommandsTest {};

// A stop with nothing running must not create the facility. The start creates it, and the device
// listing then reuses the same one, so the count stays at 1.
TEST_F(RecorderTest, TheFacilityIsMadeOnlyWhenACommandNeedsIt) {
  EXPECT_EQ(facilities_made, 0);
  EXPECT_THAT(call("stop_recording"), IsNull());
  EXPECT_EQ(facilities_made, 0);
  EXPECT_THAT(call("start_recording"), IsNull());
  EXPECT_THAT(call("get_audio_devices"), ::testing::Truly([](auto r) { return r.has_value(); }));
  EXPECT_EQ(facilities_made, 1);
  call("stop_recording");
}

TEST_F(RecorderTest, RecordsEveryBufferInterleavedAndSendsItsLevel) {
  ASSERT_THAT(call("start_recording", "Stereo Mic"), IsNull());
  EXPECT_TRUE(is_recording());
  auto& stream = fake->last();
  EXPECT_EQ(stream.device.id, "src_st48");
  EXPECT_EQ(stream.config.channels, 2);
  EXPECT_EQ(stream.config.sample_rate, 48000u);

  FakeAudioInput::deliver(stream, {0.0f, 0.0f, 0.0f, 0.0f});
  FakeAudioInput::deliver(stream, {1.0f, -1.0f, -1.0f, 1.0f});
  FakeAudioInput::deliver(stream, {0.5f, -0.25f});
  ASSERT_THAT(call("stop_recording"), IsNull());
  EXPECT_FALSE(is_recording());
  EXPECT_TRUE(stream.discarded);

  auto recorded = snapshot();
  // Samples stay in delivery order with left and right alternating: 4 + 4 + 2 values, which is
  // five stereo frames.
  EXPECT_THAT(recorded.samples, ElementsAre(0, 0, 0, 0, 1, -1, -1, 1, 0.5f, -0.25f));
  EXPECT_EQ(recorded.channels, 2);
  EXPECT_EQ(recorded.sample_rate, 48000u);
  auto levels = events.payloads("audio-level");
  ASSERT_EQ(levels.size(), 3u);
  // The first buffer is silence and the second has only values of 1 and -1, so their levels are
  // exactly 0 and 1. Recording levels are the plain rms, without the scaling of the microphone
  // test.
  EXPECT_EQ(levels[0], Json(0.0f));
  EXPECT_EQ(levels[1], Json(1.0f));

  // After the stop nothing more arrives, and the buffer survives until the next start.
  FakeAudioInput::deliver(stream, {0.9f});
  EXPECT_EQ(snapshot().samples.size(), 10u);
  EXPECT_EQ(events.count("audio-level"), 3u);
}

// The log tells the device, the format and how long the take was; a stop without a recording
// adds nothing.
TEST_F(RecorderTest, TheLogHasTheStartAndTheLengthOfTheTake) {
  // The tap is in place before the start so that it catches the line about the device and format.
  const logging::LineTap log;
  ASSERT_THAT(call("start_recording", "Stereo Mic"), IsNull());
  // 2 * 48000 / 4 is 24000 values; over two channels that makes 12000 frames, or 0.25 s at 48000
  // Hz.
  FakeAudioInput::deliver(fake->last(), std::vector<float>(2 * 48000 / 4, 0.1f));
  ASSERT_THAT(call("stop_recording"), IsNull());
  ASSERT_THAT(call("stop_recording"), IsNull());
  EXPECT_THAT(log.messages(),
              ElementsAre("Recording: started from \"Stereo Mic\" at 48000 Hz, 2 channels",
                          "Recording: stopped after 0.25 s of audio"));
}

// A kept take is held apart from the current recording under its own id, so a new start that
// empties the record does not touch it. Keeping is refused while a recording runs.
TEST_F(RecorderTest, KeptTakesOutliveTheNextRecordingUntilDiscarded) {
  ASSERT_THAT(call("start_recording"), IsNull());
  FakeAudioInput::deliver(fake->last(), {0.1f, 0.2f});
  ASSERT_THAT(call("stop_recording"), IsNull());
  const auto first = call("keep_take");
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(first->is_string());

  // The next recording starts while the first take waits for its transcription.
  ASSERT_THAT(call("start_recording"), IsNull());
  FakeAudioInput::deliver(fake->last(), {0.9f});
  EXPECT_THAT(call("keep_take"), FailsWith("The recording is still running"));
  ASSERT_THAT(call("stop_recording"), IsNull());
  const auto second = call("keep_take");
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*first, *second);

  const auto first_id = parse_take_id(first->get<std::string>());
  const auto second_id = parse_take_id(second->get<std::string>());
  ASSERT_TRUE(first_id && second_id);
  EXPECT_THAT(take_snapshot(audio, *first_id)->samples, ElementsAre(0.1f, 0.2f));
  EXPECT_THAT(take_snapshot(audio, *second_id)->samples, ElementsAre(0.9f));

  EXPECT_THAT(discard_take(audio, first->get<std::string>()), IsNull());
  EXPECT_FALSE(take_snapshot(audio, *first_id).has_value());
  EXPECT_TRUE(take_snapshot(audio, *second_id).has_value());
  // Discarding a text that is no take id succeeds with null, just as discarding a real take does.
  EXPECT_THAT(discard_take(audio, "not a take"), IsNull());

  // Only the latest few are kept: a user who never retries does not fill the memory.
  for (std::size_t i = 0; i < kKeptTakes; ++i) ASSERT_TRUE(call("keep_take").has_value());
  EXPECT_FALSE(take_snapshot(audio, *second_id).has_value());
}

// Only a whole text that is a positive number in range is an id. Zero, a sign, a leading space,
// trailing letters and a number too large for the type all give no value.
TEST_F(RecorderTest, TakeIdsAreTheTextsKeepTakeGives) {
  EXPECT_EQ(parse_take_id("12"), 12u);
  for (const char* text : {"", "0", "-1", "1x", " 1", "99999999999999999999999"})
    EXPECT_FALSE(parse_take_id(text).has_value()) << text;
}

// A start during a recording succeeds without opening a stream or switching devices: the format
// stays at one channel although the stereo device was named.
TEST_F(RecorderTest, ASecondStartChangesNothingAndOneStopEndsTheRecording) {
  ASSERT_THAT(call("start_recording"), IsNull());
  FakeAudioInput::deliver(fake->last(), {0.1f});
  EXPECT_THAT(call("start_recording", "Stereo Mic"), IsNull());
  EXPECT_EQ(fake->streams.size(), 1u);
  FakeAudioInput::deliver(fake->last(), {0.2f});
  EXPECT_EQ(snapshot().channels, 1);

  // A second start whose device choice fails reports it; the recording goes on.
  fake->default_id.reset();
  EXPECT_THAT(call("start_recording"), FailsWith("No input device available"));
  FakeAudioInput::deliver(fake->last(), {0.3f});
  EXPECT_TRUE(is_recording());

  EXPECT_THAT(call("stop_recording"), IsNull());
  EXPECT_THAT(call("stop_recording"), IsNull());
  EXPECT_FALSE(is_recording());
  EXPECT_THAT(snapshot().samples, ElementsAre(0.1f, 0.2f, 0.3f));
}

// Failures up to reading the configuration leave the previous samples and format alone. From the
// sample format check on, the record has already been emptied and given the new device's rate:
// "Old Mic" fails with no samples and 22050.
TEST_F(RecorderTest, AFailedStartKeepsOrEmptiesThePreviousRecordingByHowFarItGot) {
  struct Case {
    const char* name;
    std::function<void(FakeAudioInput&)> arrange;
    std::optional<std::string> device_id;
    std::string error;
    bool keeps_samples;
    // Shows which format the record holds after the failure: 44100 is that of the previous
    // recording, other values are those of the device that failed.
    std::uint32_t sample_rate_after;
  };
  const std::vector<Case> cases = {
      {"no device", [](auto& f) { f.default_id.reset(); }, std::nullopt,
       "No input device available", true, 44100},
      {"listing", [](auto& f) { f.list_error = "Connection refused"; }, "Stereo Mic",
       "Connection refused", true, 44100},
      {"configuration", [](auto& f) { f.config_error = "No such entity"; }, std::nullopt,
       "No such entity", true, 44100},
      {"16-bit device", [](auto&) {}, "Old Mic", "Unsupported sample format", false, 22050},
      {"stream creation", [](auto& f) { f.open_error = "Access denied"; }, "Stereo Mic",
       "Access denied", false, 48000},
      {"stream start", [](auto& f) { f.start_error = "Connection terminated"; }, "Stereo Mic",
       "Connection terminated", false, 48000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    *fake = FakeAudioInput{};
    // Resetting the fake clears the errors and streams of the previous case but also its devices,
    // so they are listed again. The object stays at the same address, so the bound commands keep
    // using it.
    fake->devices = {{{"src_mono", "Built-in Mic"}, {1, 44100, SampleFormat::Float32}},
                     {{"src_st48", "Stereo Mic"}, {2, 48000, SampleFormat::Float32}},
                     {{"src_s16", "Old Mic"}, {1, 22050, SampleFormat::Int16}}};
    fake->default_id = "src_mono";
    ASSERT_THAT(call("start_recording"), IsNull());
    FakeAudioInput::deliver(fake->last(), {0.1f, 0.2f});
    ASSERT_THAT(call("stop_recording"), IsNull());

    c.arrange(*fake);
    // Streams from this index on belong to the failing start. Only the "stream start" case is sure
    // to add one, since an open error records none in the fake.
    std::size_t streams_before = fake->streams.size();
    EXPECT_THAT(call("start_recording", c.device_id), FailsWith(c.error));
    EXPECT_FALSE(is_recording());
    auto after = snapshot();
    EXPECT_EQ(after.samples.size(), c.keeps_samples ? 2u : 0u);
    EXPECT_EQ(after.sample_rate, c.sample_rate_after);
    for (std::size_t i = streams_before; i < fake->streams.size(); ++i)
      EXPECT_TRUE(fake->streams[i]->discarded) << "a stream that failed to start is let go";
  }
}

TEST_F(RecorderTest, StreamFailuresAreReportedAndTheRecordingGoesOn) {
  ASSERT_THAT(call("start_recording"), IsNull());
  // Created after the start so that the line about the recording's start is not among the
  // messages.
  const logging::LineTap log;
  FakeAudioInput::fail(fake->last(), "Connection terminated");
  EXPECT_THAT(log.messages(), ElementsAre("an error occurred on stream: Connection terminated"));
  EXPECT_THAT(events.payloads("audio-error"), ElementsAre(Json("Connection terminated")));
  EXPECT_TRUE(is_recording());
  // A reported failure does not end the stream, so later buffers are still recorded.
  FakeAudioInput::deliver(fake->last(), {0.5f});
  EXPECT_THAT(call("stop_recording"), IsNull());
  EXPECT_THAT(snapshot().samples, ElementsAre(0.5f));
}

// The record breaks while a stream is open. Its callback still computes and sends the level, but
// the samples cannot be stored, and start, stop and snapshot all fail from then on.
TEST_F(RecorderTest, ABrokenRecordAnswersEveryCommandAndDropsBuffers) {
  ASSERT_THAT(call("start_recording"), IsNull());
  FakeAudioInput::deliver(fake->last(), {0.5f});
  break_record(audio);

  FakeAudioInput::deliver(fake->last(), {0.5f, 0.5f});
  EXPECT_EQ(events.count("audio-level"), 2u) << "the level is sent even for a dropped buffer";
  EXPECT_THAT(call("start_recording"), FailsWith("Failed to lock audio state"));
  EXPECT_THAT(call("start_recording", "Stereo Mic"), FailsWith("Failed to lock audio state"));
  EXPECT_THAT(call("stop_recording"), FailsWith("Failed to lock audio state"));
  EXPECT_FALSE(take_snapshot(audio).has_value());
  // The microphone test has its own lock and keeps working.
  EXPECT_THAT(call("start_mic_test"), IsNull());
  EXPECT_THAT(call("stop_mic_test"), IsNull());
}

// Only changes of the recording state are announced: the stop while idle, the failed start, the
// repeated start and the second stop are silent, which leaves one true and one false.
TEST_F(RecorderTest, TheObserverHearsEveryRealStartAndStopOnTheCallingThread) {
  std::vector<bool> heard;
  std::thread::id observer_thread;
  // The observer refers to locals of this test, so no start or stop may happen after the test body
  // ends.
  ASSERT_TRUE(set_recording_observer(audio, [&](bool recording) {
    EXPECT_TRUE(audio->lock().has_value()) << "called outside the lock";
    observer_thread = std::this_thread::get_id();
    heard.push_back(recording);
  }));
  call("stop_recording");
  call("start_recording", "Old Mic");  // fails
  call("start_recording");
  call("start_recording");  // already recording
  call("stop_recording");
  call("stop_recording");
  EXPECT_THAT(heard, ElementsAre(true, false));
  EXPECT_EQ(observer_thread, std::this_thread::get_id());
}

}  // namespace
}  // namespace sonorix::audio::testing
