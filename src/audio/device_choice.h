#pragma once

#include <expected>
#include <optional>
#include <string>

#include "platform/audio_input.h"

namespace sonorix::audio {

// The device a recording or microphone test uses: the first device whose display name equals
// `device_id` byte for byte, otherwise the system default. Fails with "No input device
// available", or with the facility's text when the device list cannot be read.
std::expected<platform::InputDevice, std::string> select_input_device(
    platform::AudioInput& input, const std::optional<std::string>& device_id);

}  // namespace sonorix::audio
