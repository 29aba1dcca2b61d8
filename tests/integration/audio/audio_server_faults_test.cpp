// Missing microphones, a missing server, a server that dies and a microphone that goes away,
// each on a PulseAudio server of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "audio_test_support.h"
#include "live_audio.h"
#include "platform/linux/pulse_audio_input.h"

namespace sonorix::audio::testing {
namespace {

using ::testing::ElementsAre;

// The null sink supplies the signal and its monitor is remapped into a source described as
// "Private Mic", the name the tests pass as device. Because the microphone is a module of its own,
// unloading module-remap-source removes it while the server, the sink and the sink's monitor stay.
const std::vector<std::string> kOneMicrophone = {
    "load-module module-null-sink sink_name=feed format=s16le rate=44100 channels=1 norewinds=1 "
    "sink_properties=device.description=Feed",
    "load-module module-remap-source master=feed.monitor source_name=mic "
    "source_properties='device.description=\"Private Mic\"'",
    "set-default-source mic",
};

// The lambda holds its own copy of the address, so the factory stays usable after the caller's
// string is gone, and each call builds a new input for the same server.
AudioInputFactory input_at(std::string address) {
  return [address] { return std::make_unique<platform::linux_pulse::PulseAudioInput>(address); };
}

core::CommandResult failure(const std::string& text) { return core::command_error(text); }

TEST(AudioServerFaults, WithoutMicrophonesNothingIsListedAndStartsFailKeepingTheLastRecording) {
  PrivatePulseServer server(kOneMicrophone);
  LiveAudio live{input_at(server.address())};
  ASSERT_TRUE(succeeded(live.call("start_recording")));
  ASSERT_TRUE(eventually([&] { return live.sample_count() > 0; }));
  ASSERT_TRUE(succeeded(live.call("stop_recording")));
  // Taken after the stop, when the recording is complete, as the baseline for the check that the
  // failed starts below leave the buffer alone.
  std::size_t kept = live.sample_count();

  ASSERT_EQ(server.pactl("unload-module module-remap-source"), 0);  // only a monitor is left
  EXPECT_EQ(live.call("get_audio_devices"), Json::array());
  // Three ways to ask are refused alike: no device named, the microphone that was just removed,
  // and the monitor by its description. The last one still exists on the server, so this also
  // shows that a monitor is not accepted as a microphone.
  for (const std::optional<std::string>& device :
       {std::optional<std::string>{}, std::optional<std::string>{"Private Mic"},
        std::optional<std::string>{"Monitor of Feed"}}) {
    EXPECT_EQ(live.call("start_recording", device), failure("No input device available"));
    EXPECT_EQ(live.call("start_mic_test", device), failure("No input device available"));
  }
  EXPECT_EQ(live.sample_count(), kept);
}

TEST(AudioServerFaults, WithoutAServerCommandsAnswerWithTheServersErrorText) {
  TempFolder nowhere;
  // The socket path lies in a fresh, empty folder, so no server listens there and the outcome does
  // not depend on a sound server the desktop may be running.
  LiveAudio live{input_at("unix:" + (nowhere.path() / "native").string())};
  EXPECT_EQ(live.call("get_audio_devices"), failure("Connection refused"));
  EXPECT_EQ(live.call("start_recording", "Private Mic"), failure("Connection refused"));
  // With no device named, the answer is the generic text instead of the connection error that a
  // named device gets.
  EXPECT_EQ(live.call("start_recording"), failure("No input device available"));
  EXPECT_EQ(live.call("start_mic_test", "Private Mic"), failure("Connection refused"));
  // Stopping is expected to succeed even though the starts above failed and there is nothing to
  // stop.
  EXPECT_TRUE(succeeded(live.call("stop_recording")));
  EXPECT_TRUE(succeeded(live.call("stop_mic_test")));
}

TEST(AudioServerFaults, AServerKilledMidRecordingReportsAnErrorAndKeepsTheSamples) {
  auto server = std::make_unique<PrivatePulseServer>(kOneMicrophone);
  LiveAudio live{input_at(server->address())};
  ASSERT_TRUE(succeeded(live.call("start_recording")));
  // The mic test runs beside the recording so that two streams lose the server at once; the log is
  // later searched for a message from each.
  ASSERT_TRUE(succeeded(live.call("start_mic_test")));
  // At the feed's 44100 Hz and one channel, 4410 samples are 100 ms of sound, enough to show later
  // that a real recording survived the kill.
  ASSERT_TRUE(eventually([&] { return live.sample_count() >= 4410; }));

  ::testing::internal::CaptureStderr();
  server->kill_now();
  ASSERT_TRUE(eventually([&] { return live.events.count("audio-error") > 0; }));
  ASSERT_TRUE(succeeded(live.call("stop_recording")));
  ASSERT_TRUE(succeeded(live.call("stop_mic_test")));
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(live.events.payloads("audio-error"), ElementsAre(Json("Connection terminated")));
  // One loss is expected although two streams were open, and it carries a null payload, unlike the
  // error event with its text.
  EXPECT_THAT(live.events.payloads("sound-server-lost"), ElementsAre(Json()));
  EXPECT_THAT(log, ::testing::HasSubstr("an error occurred on stream: Connection terminated\n"));
  EXPECT_THAT(log, ::testing::HasSubstr("Mic test error: Connection terminated\n"));
  EXPECT_GE(live.sample_count(), 4410u);

  EXPECT_EQ(live.call("get_audio_devices"), failure("Connection refused"));
  EXPECT_EQ(live.call("start_recording"), failure("No input device available"));
}

TEST(AudioServerFaults, AServerThatGoesAwayBetweenRecordingsIsReportedOnce) {
  auto server = std::make_unique<PrivatePulseServer>(kOneMicrophone);
  LiveAudio live{input_at(server->address())};
  ASSERT_TRUE(succeeded(live.call("start_recording")));
  ASSERT_TRUE(succeeded(live.call("stop_recording")));
  ASSERT_EQ(live.events.count("sound-server-lost"), 0u);

  // No command is running at this point, so the loss has to be noticed on the idle connection and
  // not as the failure of a call.
  server->kill_now();
  ASSERT_TRUE(eventually([&] { return live.events.count("sound-server-lost") > 0; }));
  // This call tries to reach the dead server again. It must come before the count below, which
  // checks that the failed attempt adds no second event.
  EXPECT_EQ(live.call("get_audio_devices"), failure("Connection refused"));
  EXPECT_EQ(live.events.count("sound-server-lost"), 1u) << "a failed reconnection is no new loss";
  EXPECT_EQ(live.events.count("audio-error"), 0u) << "no recording was running";
}

TEST(AudioServerFaults, AMicrophoneRemovedMidRecordingReportsAnErrorAndKeepsTheSamples) {
  PrivatePulseServer server(kOneMicrophone);
  LiveAudio live{input_at(server.address())};
  ASSERT_TRUE(succeeded(live.call("start_recording", "Private Mic")));
  ASSERT_TRUE(eventually([&] { return live.sample_count() >= 4410; }));

  ::testing::internal::CaptureStderr();
  // The server itself stays up and only the recorded source disappears, which is why the expected
  // text is "Entity killed" and not "Connection terminated".
  ASSERT_EQ(server.pactl("unload-module module-remap-source"), 0);
  ASSERT_TRUE(eventually([&] { return live.events.count("audio-error") > 0; }));
  // Read after the error event but before the stop. If the stream had been moved to the feed's
  // monitor, samples would go on arriving and the count after the stop would differ.
  std::size_t kept = live.sample_count();
  ASSERT_TRUE(succeeded(live.call("stop_recording")));
  ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(live.events.payloads("audio-error"), ElementsAre(Json("Entity killed")));
  EXPECT_EQ(live.sample_count(), kept) << "nothing is recorded from another source";
}

}  // namespace
}  // namespace sonorix::audio::testing
