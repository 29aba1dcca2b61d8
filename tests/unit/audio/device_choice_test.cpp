/*
 * Checks how an optional display name is turned into an input device, using a fake facility with
 * mono, stereo, nameless and identically named microphones. Each test changes the default device
 * or the listing result where needed, then looks at the device id or error that comes back.
 */
#include "audio/device_choice.h"

#include <gtest/gtest.h>

#include "fake_audio_input.h"

namespace sonorix::audio {
namespace {

using platform::SampleFormat;
using testing::FakeAudioInput;

FakeAudioInput microphones() {
  FakeAudioInput fake;
  fake.devices = {
      {{"src_mono", "Built-in Mic"}, {1, 44100, SampleFormat::Float32}},
      {{"src_nameless", std::nullopt}, {1, 8000, SampleFormat::Float32}},
      {{"src_st48", "Stereo Mic"}, {2, 48000, SampleFormat::Float32}},
      {{"src_usb_a", "USB Microphone"}, {1, 16000, SampleFormat::Float32}},
      {{"src_usb_b", "USB Microphone"}, {1, 16000, SampleFormat::Float32}},
  };
  fake.default_id = "src_mono";
  return fake;
}

struct Choice {
  std::optional<std::string> device_id;
  std::string chosen;  // the device id, or the error text
};

// An unmatched name is not an error while a default exists: "stereo mic" differs from "Stereo Mic"
// only in case, yet gives src_mono.
TEST(SelectInputDevice, MatchesDisplayNamesExactlyAndFallsBackToTheDefault) {
  auto fake = microphones();
  for (const auto& [device_id, chosen] : {
           Choice{std::nullopt, "src_mono"}, Choice{"Stereo Mic", "src_st48"},
           Choice{"stereo mic", "src_mono"},       // letter case differs
           Choice{"Stereo Mic ", "src_mono"},      // no trimming
           Choice{"USB Microphone", "src_usb_a"},  // first of two equal names
           Choice{"Vanished Mic", "src_mono"},     // names nothing present
           Choice{"", "src_mono"},                 // the nameless device is not ""
       }) {
    auto device = select_input_device(fake, device_id);
    ASSERT_TRUE(device.has_value()) << device_id.value_or("null");
    EXPECT_EQ(device->id, chosen) << device_id.value_or("null");
  }
}

// A name match does not depend on a default device. With no name, or with one that matches
// nothing, there is nothing left to fall back to and the choice fails.
TEST(SelectInputDevice, WithoutADefaultOnlyAMatchingNameFindsADevice) {
  auto fake = microphones();
  fake.default_id.reset();
  EXPECT_EQ(select_input_device(fake, "Stereo Mic")->id, "src_st48");
  for (const auto& device_id : {std::optional<std::string>{}, std::optional<std::string>{"Nope"}})
    EXPECT_EQ(select_input_device(fake, device_id).error(), "No input device available");
}

// Without a name the choice goes straight to the default, so a failing device list does not get in
// its way. With a name the list error is returned instead of the default device.
TEST(SelectInputDevice, AListingFailureIsReportedOnlyWhenANameIsGiven) {
  auto fake = microphones();
  fake.list_error = "Connection refused";
  EXPECT_EQ(select_input_device(fake, "Stereo Mic").error(), "Connection refused");
  EXPECT_EQ(select_input_device(fake, std::nullopt)->id, "src_mono");
}

}  // namespace
}  // namespace sonorix::audio
