#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/breakable_lock.h"
#include "platform/audio_input.h"

namespace sonorix::audio {

// Told on the main thread, outside the audio state lock, when a recording starts (true) and when
// a stop ends a running recording (false). The hotkey layer uses it to hold Escape only while a
// recording runs.
using RecordingObserver = std::function<void(bool recording)>;

// One consistent copy of the samples and their format, taken under the lock.
struct AudioSnapshot {
  std::vector<float> samples;
  std::uint32_t sample_rate = 44100;
  std::uint16_t channels = 1;
};

// How many finished takes are kept at most; past it the oldest is let go.
inline constexpr std::size_t kKeptTakes = 8;

// The recording record: the live stream and every sample captured since the last start,
// interleaved frame by frame, exactly as the device delivered them.
struct AudioStateRecord {
  std::unique_ptr<platform::AudioInputStream> stream;
  std::vector<float> samples;
  std::uint32_t sample_rate = 44100;
  std::uint16_t channels = 1;
  bool is_recording = false;
  RecordingObserver recording_observer;
  // Each finished recording, by its take id, until it is delivered or dismissed: the next
  // recording may start while an earlier take is still being transcribed.
  std::map<std::uint64_t, AudioSnapshot> takes;
  std::uint64_t takes_made = 0;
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

// Empty when the record is broken.
inline std::optional<AudioSnapshot> take_snapshot(const AppAudioState& state) {
  auto record = state->lock();
  if (!record) return std::nullopt;
  return AudioSnapshot{(*record)->samples, (*record)->sample_rate, (*record)->channels};
}

// The samples of one kept take; empty when the record is broken or the take is not kept.
inline std::optional<AudioSnapshot> take_snapshot(const AppAudioState& state, std::uint64_t take) {
  auto record = state->lock();
  if (!record) return std::nullopt;
  const auto kept = (*record)->takes.find(take);
  if (kept == (*record)->takes.end()) return std::nullopt;
  return kept->second;
}

// Installs the one recording observer (replacing an earlier one). False when the record is
// broken.
inline bool set_recording_observer(const AppAudioState& state, RecordingObserver observer) {
  auto record = state->lock();
  if (!record) return false;
  (*record)->recording_observer = std::move(observer);
  return true;
}

}  // namespace sonorix::audio
