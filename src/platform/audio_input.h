#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sonorix::platform {

// The sample format a stream on the device would deliver. Backends that convert on the server
// report Float32 for every format they can turn into float.
enum class SampleFormat { Float32, Int16, Int32, UInt8, Unsupported };

struct InputConfig {
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 44100;
  SampleFormat format = SampleFormat::Float32;
};

// One input-capable device. `id` is the backend's own identifier; `name` is the human-readable
// display name, empty when the device has none that can be read.
struct InputDevice {
  std::string id;
  std::optional<std::string> name;
};

// Interleaved 32-bit float samples, whole frames, as the device delivered them.
using InputDataCallback = std::function<void(std::span<const float> interleaved)>;
// A stream failure, with the backend's human-readable description.
using InputErrorCallback = std::function<void(const std::string& description)>;
// The connection to the sound server, which the facility keeps between uses, was lost: the
// server stopped or restarted. Called on a backend thread.
using ServerLostCallback = std::function<void()>;

// A live input stream. Destroying it stops the capture: it waits for a callback in progress, and
// no callback of the stream runs after the destructor returns.
class AudioInputStream {
 public:
  virtual ~AudioInputStream() = default;
  // Begins delivering buffers to the data callback, on the stream's own capture thread.
  virtual std::expected<void, std::string> start() = 0;
};

// The audio input facility. Every failure carries the backend's human-readable text.
class AudioInput {
 public:
  virtual ~AudioInput() = default;

  // Microphones in the backend's order (outputs' monitors are not microphones).
  virtual std::expected<std::vector<InputDevice>, std::string> input_devices() = 0;
  // The system's default microphone, or none (also when the backend cannot be reached).
  virtual std::optional<InputDevice> default_input_device() = 0;
  virtual std::expected<InputConfig, std::string> default_input_config(
      const InputDevice& device) = 0;
  // Creates a stopped stream of 32-bit float samples with the given channel count and rate and
  // the backend's default buffer size.
  virtual std::expected<std::unique_ptr<AudioInputStream>, std::string> open_stream(
      const InputDevice& device, const InputConfig& config, InputDataCallback on_data,
      InputErrorCallback on_error) = 0;
  // Sets who hears of a lost server connection, once for each connection lost; set it before
  // the first use. Backends that keep no connection to a server never call it.
  virtual void on_server_lost(ServerLostCallback handler) = 0;
};

// The platform's facility. Creating it touches no device and no audio server.
std::unique_ptr<AudioInput> make_audio_input();

}  // namespace sonorix::platform
