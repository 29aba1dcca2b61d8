#pragma once

#include <pulse/pulseaudio.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/pulse_connection.h"

namespace sonorix::platform::linux_pulse {

// What the server tells about one source.
struct SourceInfo {
  std::string name;
  std::optional<std::string> description;
  pa_sample_spec sample_spec{};
  pa_channel_map channel_map{};
  bool is_monitor = false;
  bool delivers_pcm = true;  // the server can convert its samples (to float)
};

// Every source in the server's order, monitors included.
std::expected<std::vector<SourceInfo>, std::string> list_sources(PulseConnection& connection);

// One source by name; "@DEFAULT_SOURCE@" names the server's default.
std::expected<SourceInfo, std::string> source_by_name(PulseConnection& connection,
                                                      const std::string& name);

}  // namespace sonorix::platform::linux_pulse
