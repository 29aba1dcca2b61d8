/*
 * Shared helpers for the service tests: a key, a provider setup aimed at a local server, a
 * ready-made recording and an event sink that remembers what it was sent. Tests pass the setup and
 * the recording to the code under test, then look at the server or the sink.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_state.h"
#include "core/event_sink.h"
#include "services/http_client.h"
#include "services/provider_table.h"

namespace sonorix::services::testing {

// Tests also search error texts and log lines for this value to prove that it does not leak.
inline constexpr const char* kFakeKey = "sk-test-FAKE-0000";

// Transport limits short enough for tests; production keeps the defaults.
inline HttpClientSettings quick_settings() {
  HttpClientSettings settings;
  settings.connect_timeout = std::chrono::milliseconds(2'000);
  settings.low_speed_time = std::chrono::seconds(1);
  return settings;
}

// Every provider row points at `base_url`, served by its own client.
inline ProviderSetup local_setup(
    const std::string& base_url,
    std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>(quick_settings())) {
  // The default argument is evaluated anew for each call, so setups share a client, and with it
  // open connections, only when a test passes one in.
  ProviderSetup setup;
  setup.endpoints = {base_url, base_url, base_url};
  setup.client = [client] { return client; };
  return setup;
}

inline audio::AppAudioState recorded_state(std::vector<float> samples, std::uint32_t sample_rate,
                                           std::uint16_t channels) {
  audio::AppAudioState state = audio::make_app_audio_state();
  // Held until the function returns; the caller gets the state unlocked.
  auto record = state->lock();
  (*record)->samples = std::move(samples);
  (*record)->sample_rate = sample_rate;
  (*record)->channels = channels;
  return state;
}

// Events may arrive from another thread, so the mutex guards both writing and reading.
class RecordingEventSink : public core::EventSink {
 public:
  void emit(std::string_view name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name), payload);
  }
  // Returns a copy taken under the lock, so a test can walk it while further events come in.
  std::vector<std::pair<std::string, Json>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

}  // namespace sonorix::services::testing
