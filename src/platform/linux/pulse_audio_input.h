#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/audio_input.h"
#include "platform/linux/pulse_connection.h"

namespace sonorix::platform::linux_pulse {

// The audio input facility on a PulseAudio (or PipeWire-Pulse) server. Connects on first use
// and again after the server went away; every failure carries the server's own error text.
class PulseAudioInput final : public AudioInput {
 public:
  // `server` as libpulse spells it ("unix:/path/native"); empty for the user's default server.
  explicit PulseAudioInput(std::optional<std::string> server = std::nullopt)
      : server_(std::move(server)) {}

  std::expected<std::vector<InputDevice>, std::string> input_devices() override;
  std::optional<InputDevice> default_input_device() override;
  std::expected<InputConfig, std::string> default_input_config(const InputDevice& device) override;
  std::expected<std::unique_ptr<AudioInputStream>, std::string> open_stream(
      const InputDevice& device, const InputConfig& config, InputDataCallback on_data,
      InputErrorCallback on_error) override;
  void on_server_lost(ServerLostCallback handler) override;

 private:
  std::expected<std::shared_ptr<PulseConnection>, std::string> connection();
  // The source's own channel layout as its configuration was last read, so a stream keeps the
  // device's channels as they are; the default layout for a source not read yet.
  pa_channel_map channel_map(const std::string& source, std::uint8_t channels);

  std::optional<std::string> server_;
  std::mutex mutex_;
  std::shared_ptr<PulseConnection> connection_;
  ServerLostCallback on_server_lost_;
  std::map<std::string, pa_channel_map> channel_maps_;
};

}  // namespace sonorix::platform::linux_pulse
