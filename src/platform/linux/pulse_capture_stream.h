#pragma once

#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/audio_input.h"
#include "platform/linux/pulse_connection.h"

namespace sonorix::platform::linux_pulse {

// A record stream of 32-bit float samples. The main loop thread only copies each fragment into
// a queue; the stream's own capture thread runs the callbacks, so a callback that waits (for
// example for a lock held while a stream starts) never stalls the audio server connection.
class PulseCaptureStream final : public AudioInputStream {
 public:
  static std::expected<std::unique_ptr<PulseCaptureStream>, std::string> open(
      std::shared_ptr<PulseConnection> connection, const std::string& source,
      const pa_sample_spec& spec, const pa_channel_map& map, InputDataCallback on_data,
      InputErrorCallback on_error);

  ~PulseCaptureStream() override;

  std::expected<void, std::string> start() override;

 private:
  using Item = std::variant<std::vector<float>, std::string>;

  PulseCaptureStream(std::shared_ptr<PulseConnection> connection, std::size_t frame_bytes,
                     InputDataCallback on_data, InputErrorCallback on_error);

  std::expected<void, std::string> connect(const std::string& source, const pa_sample_spec& spec,
                                           const pa_channel_map& map);
  void close_server_stream();
  void on_readable();
  void widen_fragments();
  void on_state();
  void push(Item item);
  void run_callbacks();

  std::shared_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  std::size_t frame_bytes_;
  std::vector<std::byte> partial_frame_;     // bytes of a frame split across fragments
  bool ready_ = false;                       // main loop thread only
  std::uint32_t steady_fragment_bytes_ = 0;  // asked for after the first buffer; then 0

  InputDataCallback on_data_;
  InputErrorCallback on_error_;

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<Item> queue_;
  bool closing_ = false;
  std::thread capture_thread_;
};

}  // namespace sonorix::platform::linux_pulse
