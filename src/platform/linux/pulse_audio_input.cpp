/*
 * Lists microphones and opens capture streams through PulseAudio. The calls that need the server
 * share one connection, made on first use and replaced when it is no longer usable. Asking for a
 * device's default config also remembers its channel map, which open_stream() picks up later, so
 * that query should come first if the device's own channel layout matters. The mutex guards the
 * connection, the remembered maps and the server-lost handler.
 */
#include "platform/linux/pulse_audio_input.h"

#include "platform/linux/pulse_capture_stream.h"
#include "platform/linux/pulse_sources.h"

namespace sonorix::platform {

std::unique_ptr<AudioInput> make_audio_input() {
  return std::make_unique<linux_pulse::PulseAudioInput>();
}

}  // namespace sonorix::platform

namespace sonorix::platform::linux_pulse {
namespace {

InputDevice to_device(const SourceInfo& source) { return {source.name, source.description}; }

}  // namespace

// The lock is held while connecting, so two threads do not each make a connection. Callers receive
// their own shared handle and use it after the lock is released.
std::expected<std::shared_ptr<PulseConnection>, std::string> PulseAudioInput::connection() {
  std::lock_guard lock(mutex_);
  if (connection_ && connection_->is_usable()) return connection_;
  connection_.reset();  // streams made on a dead connection keep their own handle
  auto fresh = PulseConnection::connect(server_, on_server_lost_);
  if (!fresh) return std::unexpected(fresh.error());
  connection_ = *fresh;
  return connection_;
}

void PulseAudioInput::on_server_lost(ServerLostCallback handler) {
  std::lock_guard lock(mutex_);
  on_server_lost_ = std::move(handler);
}

// A remembered map is used only if its channel count matches the stream's. With a stereo map
// stored, a request for 2 channels gets it, while a request for 1 gets the library's default mono
// layout.
pa_channel_map PulseAudioInput::channel_map(const std::string& source, std::uint8_t channels) {
  std::lock_guard lock(mutex_);
  auto known = channel_maps_.find(source);
  if (known != channel_maps_.end() && known->second.channels == channels) return known->second;
  pa_channel_map map{};
  pa_channel_map_init_extend(&map, channels, PA_CHANNEL_MAP_DEFAULT);
  return map;
}

std::expected<std::vector<InputDevice>, std::string> PulseAudioInput::input_devices() {
  auto server = connection();
  if (!server) return std::unexpected(server.error());
  auto sources = list_sources(**server);
  if (!sources) return std::unexpected(sources.error());
  std::vector<InputDevice> devices;
  // Monitors are left out because they carry what an output plays, not what a microphone hears.
  for (const auto& source : *sources)
    if (!source.is_monitor) devices.push_back(to_device(source));
  return devices;
}

std::optional<InputDevice> PulseAudioInput::default_input_device() {
  auto server = connection();
  if (!server) return std::nullopt;
  // The server resolves this special name to the current default source. An unreachable server or
  // a failed lookup gives no device rather than an error.
  auto source = source_by_name(**server, "@DEFAULT_SOURCE@");
  if (!source || source->is_monitor) return std::nullopt;  // a monitor is not a microphone
  return to_device(*source);
}

std::expected<InputConfig, std::string> PulseAudioInput::default_input_config(
    const InputDevice& device) {
  auto server = connection();
  if (!server) return std::unexpected(server.error());
  auto source = source_by_name(**server, device.id);
  if (!source) return std::unexpected(source.error());
  {
    // Locked only after the server has answered, so the query does not hold up other threads.
    std::lock_guard lock(mutex_);
    channel_maps_[device.id] = source->channel_map;
  }
  // The server converts any PCM format to float for the client.
  return InputConfig{source->sample_spec.channels, source->sample_spec.rate,
                     source->delivers_pcm ? SampleFormat::Float32 : SampleFormat::Unsupported};
}

std::expected<std::unique_ptr<AudioInputStream>, std::string> PulseAudioInput::open_stream(
    const InputDevice& device, const InputConfig& config, InputDataCallback on_data,
    InputErrorCallback on_error) {
  auto server = connection();
  if (!server) return std::unexpected(server.error());
  // Streams are requested as native-endian 32-bit floats; the sample format in the config is not
  // consulted here.
  pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, config.sample_rate,
                      static_cast<std::uint8_t>(config.channels)};
  // Refuses zero channels or an impossible rate before a channel map or stream is made from them.
  if (!pa_sample_spec_valid(&spec)) return std::unexpected(pa_strerror(PA_ERR_INVALID));
  pa_channel_map map = channel_map(device.id, spec.channels);
  auto stream = PulseCaptureStream::open(*server, device.id, spec, map, std::move(on_data),
                                         std::move(on_error));
  if (!stream) return std::unexpected(stream.error());
  return std::unique_ptr<AudioInputStream>(std::move(*stream));
}

}  // namespace sonorix::platform::linux_pulse
