/*
 * Exercises the microphone test commands and the device list through the shared fixture. A test
 * stream turns buffers into mic-test-level events, has its own record and lock, and leaves the
 * recording's samples alone. The tests start a stream, deliver buffers or failures by hand, and
 * check the events, the log and whether the stream was discarded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio_commands_fixture.h"
#include "logging/line_tap.h"

namespace sonorix::audio::testing {
namespace {

using ::testing::ElementsAre;

class MicTestTest : public AudioCommandsTest {};

TEST_F(MicTestTest, SendsTheScaledLevelOfEveryBufferAndStoresNothing) {
  ASSERT_THAT(call("start_mic_test"), IsNull());
  auto& stream = fake->last();
  EXPECT_EQ(stream.device.id, "src_mono");
  FakeAudioInput::deliver(stream, {0.0f, 0.0f});
  FakeAudioInput::deliver(stream, {0.04f, -0.04f});
  FakeAudioInput::deliver(stream, {0.2f, -0.2f});
  // The buffers have rms 0, 0.04 and 0.2, which scale to 0, 0.5 and a capped 1.
  EXPECT_THAT(events.payloads("mic-test-level"), ElementsAre(Json(0.0f), Json(0.5f), Json(1.0f)));
  EXPECT_EQ(events.count("audio-level"), 0u);
  EXPECT_TRUE(snapshot().samples.empty());

  ASSERT_THAT(call("stop_mic_test"), IsNull());
  EXPECT_TRUE(stream.discarded);
  // Stopping when no test runs succeeds with null.
  EXPECT_THAT(call("stop_mic_test"), IsNull());
}

TEST_F(MicTestTest, ASecondStartSwitchesDevicesOnlyOnceTheNewStreamRuns) {
  ASSERT_THAT(call("start_mic_test", "Built-in Mic"), IsNull());
  // Holds the stream by shared pointer, because last() will refer to newer streams after the
  // following starts.
  auto first = fake->streams.back();

  // Starts that fail leave the earlier test running.
  EXPECT_THAT(call("start_mic_test", "Old Mic"), FailsWith("Unsupported sample format"));
  fake->start_error = "Access denied";
  EXPECT_THAT(call("start_mic_test", "Stereo Mic"), FailsWith("Access denied"));
  EXPECT_TRUE(fake->last().discarded);
  fake->start_error.reset();
  // With a default present, an unknown name would fall back to it and succeed, so the default is
  // removed to make this start fail.
  fake->default_id.reset();
  EXPECT_THAT(call("start_mic_test", "Gone Mic"), FailsWith("No input device available"));
  EXPECT_FALSE(first->discarded);

  ASSERT_THAT(call("start_mic_test", "Stereo Mic"), IsNull());
  EXPECT_TRUE(first->discarded);
  // The discarded stream drops this buffer, so the one event comes from the new stream: rms 0.01
  // gives level 0.25.
  FakeAudioInput::deliver(*first, {1.0f});
  FakeAudioInput::deliver(fake->last(), {0.01f, 0.01f});
  EXPECT_THAT(events.payloads("mic-test-level"), ElementsAre(Json(0.25f)));
  EXPECT_THAT(call("stop_mic_test"), IsNull());
}

// Unlike a recording, a microphone test sends no audio-error event when its stream fails, and the
// stream stays open until it is stopped.
TEST_F(MicTestTest, StreamFailuresOnlyGoToTheLog) {
  ASSERT_THAT(call("start_mic_test"), IsNull());
  const logging::LineTap log;
  FakeAudioInput::fail(fake->last(), "Entity killed");
  EXPECT_THAT(log.messages(), ElementsAre("Mic test error: Entity killed"));
  EXPECT_EQ(events.count("audio-error"), 0u);
  EXPECT_FALSE(fake->last().discarded);
  EXPECT_THAT(call("stop_mic_test"), IsNull());
}

// The test stream gets one buffer during the recording and one after it, so two levels are sent
// while the snapshot holds only the recording's 0.1.
TEST_F(MicTestTest, RunsAlongsideARecordingWithoutMixingBuffers) {
  ASSERT_THAT(call("start_mic_test", "Stereo Mic"), IsNull());
  auto test_stream = fake->streams.back();
  ASSERT_THAT(call("start_recording"), IsNull());
  FakeAudioInput::deliver(*test_stream, {0.7f, 0.7f});
  FakeAudioInput::deliver(fake->last(), {0.1f});
  ASSERT_THAT(call("stop_recording"), IsNull());
  FakeAudioInput::deliver(*test_stream, {0.7f, 0.7f});
  EXPECT_THAT(snapshot().samples, ElementsAre(0.1f));
  EXPECT_EQ(events.count("mic-test-level"), 2u);
  EXPECT_THAT(call("stop_mic_test"), IsNull());
}

// The start opens its stream before it finds the record broken, so that stream has to be discarded
// on the way out.
TEST_F(MicTestTest, ABrokenRecordRefusesAndLetsTheNewStreamGo) {
  break_record(mic_test);
  EXPECT_THAT(call("start_mic_test"), FailsWith("Failed to lock mic test state"));
  EXPECT_TRUE(fake->last().discarded);
  EXPECT_THAT(call("stop_mic_test"), FailsWith("Failed to lock mic test state"));
  EXPECT_THAT(call("start_recording"), IsNull()) << "the recording has its own lock";
  EXPECT_THAT(call("stop_recording"), IsNull());
}

// The nameless device is left out and both equal USB names stay. The id repeats the display name
// because commands choose devices by that name; the facility's own ids do not appear.
TEST_F(MicTestTest, DeviceListHasEveryNamedDeviceInOrderWithIdEqualToName) {
  auto list = call("get_audio_devices");
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->dump(), R"([{"id":"Built-in Mic","name":"Built-in Mic"},)"
                          R"({"id":"Stereo Mic","name":"Stereo Mic"},)"
                          R"({"id":"USB Microphone","name":"USB Microphone"},)"
                          R"({"id":"USB Microphone","name":"USB Microphone"},)"
                          R"({"id":"Old Mic","name":"Old Mic"}])");

  // No devices gives an empty array, which is a success; only a failed listing is an error.
  fake->devices.clear();
  EXPECT_EQ(call("get_audio_devices"), Json::array());
  fake->list_error = "Connection refused";
  EXPECT_THAT(call("get_audio_devices"), FailsWith("Connection refused"));
}

}  // namespace
}  // namespace sonorix::audio::testing
