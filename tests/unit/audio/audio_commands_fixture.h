/*
 * Gives audio command tests a complete environment: a real command catalog, managed state, and a
 * scripted fake for the microphones. The constructor fills the fake, registers both shared records
 * and binds the commands with a factory that gives the fake away on request. Tests then steer the
 * fake through its raw pointer, issue commands with call, and read back the records and the
 * collected events.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "audio/audio_commands.h"
#include "audio/audio_state.h"
#include "call_audio_command.h"
#include "core/command_catalog.h"
#include "core/managed_state.h"
#include "fake_audio_input.h"
#include "recording_events.h"

namespace sonorix::audio::testing {

using platform::SampleFormat;

// The five audio commands bound to a fake facility with a typical set of microphones.
class AudioCommandsTest : public ::testing::Test {
 protected:
  AudioCommandsTest() {
    fake->devices = {
        {{"src_mono", "Built-in Mic"}, {1, 44100, SampleFormat::Float32}},
        {{"src_st48", "Stereo Mic"}, {2, 48000, SampleFormat::Float32}},
        {{"src_usb_a", "USB Microphone"}, {1, 16000, SampleFormat::Float32}},
        {{"src_usb_b", "USB Microphone"}, {1, 16000, SampleFormat::Float32}},
        {{"src_nameless", std::nullopt}, {1, 8000, SampleFormat::Float32}},
        {{"src_s16", "Old Mic"}, {1, 22050, SampleFormat::Int16}},
    };
    fake->default_id = "src_mono";
    state.manage(audio);
    state.manage(mic_test);
    bind_audio_commands(catalog, [this] {
      // The move leaves owned_fake null, so the factory can supply the fake just once; the raw
      // pointer stays usable because the object itself does not move.
      ++facilities_made;
      return std::move(owned_fake);
    });
  }

  ~AudioCommandsTest() override {
    // A stream left in a broken record keeps its callback; let go of the handles it holds.
    for (auto& stream : fake->streams) {
      std::lock_guard lock(stream->mutex);
      stream->on_data = nullptr;
      stream->on_error = nullptr;
    }
  }

  core::CommandResult call(const std::string& name,
                           const std::optional<std::string>& device_id = std::nullopt) {
    return call_audio_command(catalog, {&events, &state, nullptr}, name, device_id);
  }

  AudioSnapshot snapshot() { return take_snapshot(audio).value(); }

  // Also gives false when the record cannot be locked, so false alone does not prove an intact,
  // idle record.
  bool is_recording() {
    auto record = audio->lock();
    return record && (*record)->is_recording;
  }

  // Throwing while the guard is alive unwinds through it, which leaves the record broken. The
  // parameter type is deduced, so this works for both the recording and the microphone test
  // record.
  void break_record(auto& shared_state) {
    try {
      auto guard = shared_state->lock();
      throw std::runtime_error("holder fails under the lock");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(shared_state->is_broken());
  }

  std::unique_ptr<FakeAudioInput> owned_fake = std::make_unique<FakeAudioInput>();
  FakeAudioInput* fake = owned_fake.get();
  int facilities_made = 0;
  AppAudioState audio = make_app_audio_state();
  MicTestState mic_test = make_mic_test_state();
  core::ManagedState state;
  RecordingEvents events;
  core::CommandCatalog catalog;
};

MATCHER(IsNull, "succeeds with null") { return arg.has_value() && arg->is_null(); }

MATCHER_P(FailsWith, text, "fails with \"" + std::string(text) + "\"") {
  return !arg.has_value() && arg.error() == text;
}

}  // namespace sonorix::audio::testing
