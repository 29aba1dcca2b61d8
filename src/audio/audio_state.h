#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/breakable_lock.h"
#include "platform/audio_input.h"

namespace sonorix::audio {

// The recording record: the live stream and every sample captured since the last start,
// interleaved frame by frame, exactly as the device delivered them.
struct AudioStateRecord {
  std::unique_ptr<platform::AudioInputStream> stream;
  std::vector<float> samples;
  std::uint32_t sample_rate = 44100;
  std::uint16_t channels = 1;
  bool is_recording = false;
};

// Shared handle to the recording record; copies share one record behind one lock.
using AppAudioState = std::shared_ptr<core::BreakableLock<AudioStateRecord>>;

// The microphone test's record: its input stream, if one runs.
struct MicTestRecord {
  std::unique_ptr<platform::AudioInputStream> stream;
};

using MicTestState = std::shared_ptr<core::BreakableLock<MicTestRecord>>;

inline AppAudioState make_app_audio_state() {
  return std::make_shared<core::BreakableLock<AudioStateRecord>>();
}

inline MicTestState make_mic_test_state() {
  return std::make_shared<core::BreakableLock<MicTestRecord>>();
}

// One consistent copy of the samples and their format, taken under the lock.
struct AudioSnapshot {
  std::vector<float> samples;
  std::uint32_t sample_rate = 44100;
  std::uint16_t channels = 1;
};

// Empty when the record is broken.
inline std::optional<AudioSnapshot> take_snapshot(const AppAudioState& state) {
  auto record = state->lock();
  if (!record) return std::nullopt;
  return AudioSnapshot{(*record)->samples, (*record)->sample_rate, (*record)->channels};
}

}  // namespace sonorix::audio
