/*
 * Resolves an optional device name to an input device, with the system default for a name that is
 * no longer listed.
 */
#include "audio/device_choice.h"

#include "audio/audio_errors.h"

namespace sonorix::audio {

std::expected<platform::InputDevice, std::string> select_input_device(
    platform::AudioInput& input, const std::optional<std::string>& device_id) {
  if (device_id) {
    auto devices = input.input_devices();
    if (!devices) return std::unexpected(devices.error());
    // A device without a name never matches; of two with the same name the first wins.
    for (auto& device : *devices)
      if (device.name && *device.name == *device_id) return std::move(device);
  }
  if (auto device = input.default_input_device()) return std::move(*device);
  return std::unexpected(errors::kNoInputDevice);
}

}  // namespace sonorix::audio
