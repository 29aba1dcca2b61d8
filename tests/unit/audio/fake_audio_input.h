/*
 * Simulates an audio input facility whose devices, failures and buffers are set by the test.
 * Opening a stream records a shared Stream and returns a Handle that owns the platform side of it;
 * the test keeps the Stream side and can inspect it after the handle is gone. Buffers and errors
 * reach the callbacks only between a successful start and the handle's destruction, and the
 * stream's mutex orders these steps.
 */
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_input.h"

namespace sonorix::audio::testing {

// A scripted audio input facility. Streams deliver only when a test calls deliver(); a
// discarded stream never calls back again.
class FakeAudioInput : public platform::AudioInput {
 public:
  struct Device {
    platform::InputDevice device;
    platform::InputConfig config;
  };

  struct Stream {
    platform::InputDevice device;
    platform::InputConfig config;
    platform::InputDataCallback on_data;
    platform::InputErrorCallback on_error;
    bool started = false;
    bool discarded = false;
    // A callback must not destroy its own stream's handle, because the destructor would lock this
    // mutex again on the same thread.
    std::mutex mutex;  // held while a callback runs; discard waits for it
  };

  std::vector<Device> devices;
  std::optional<std::string> default_id;  // id of the default device
  std::optional<std::string> list_error;
  std::optional<std::string> config_error;
  std::optional<std::string> open_error;
  std::optional<std::string> start_error;
  std::vector<std::shared_ptr<Stream>> streams;  // every stream ever opened

  std::expected<std::vector<platform::InputDevice>, std::string> input_devices() override {
    if (list_error) return std::unexpected(*list_error);
    std::vector<platform::InputDevice> list;
    for (const auto& entry : devices) list.push_back(entry.device);
    return list;
  }

  // Gives nothing if default_id is unset or names no listed device. It ignores list_error, so the
  // default can be found while listing fails.
  std::optional<platform::InputDevice> default_input_device() override {
    for (const auto& entry : devices)
      if (default_id && entry.device.id == *default_id) return entry.device;
    return std::nullopt;
  }

  std::expected<platform::InputConfig, std::string> default_input_config(
      const platform::InputDevice& device) override {
    if (config_error) return std::unexpected(*config_error);
    for (const auto& entry : devices)
      if (entry.device.id == device.id) return entry.config;
    return std::unexpected("No such entity");
  }

  // An open_error leaves no entry in streams. A start_error is copied into the handle here, so it
  // must be set before opening, and changing it later does not affect this stream.
  std::expected<std::unique_ptr<platform::AudioInputStream>, std::string> open_stream(
      const platform::InputDevice& device, const platform::InputConfig& config,
      platform::InputDataCallback on_data, platform::InputErrorCallback on_error) override {
    if (open_error) return std::unexpected(*open_error);
    auto stream = std::make_shared<Stream>();
    stream->device = device;
    stream->config = config;
    stream->on_data = std::move(on_data);
    stream->on_error = std::move(on_error);
    // Recorded before any start, so a stream that then fails to start can still be checked for
    // being discarded.
    streams.push_back(stream);
    return std::make_unique<Handle>(stream, start_error);
  }

  void on_server_lost(platform::ServerLostCallback handler) override {
    server_lost = std::move(handler);
  }
  platform::ServerLostCallback server_lost;

  // Delivers one buffer on the latest (or given) stream, as its capture thread would.
  static void deliver(Stream& stream, std::vector<float> samples) {
    std::lock_guard lock(stream.mutex);
    if (stream.discarded || !stream.started) return;
    stream.on_data(samples);
  }

  // Follows the same rule as deliver: a stream not yet started or already discarded ignores the
  // failure silently.
  static void fail(Stream& stream, const std::string& description) {
    std::lock_guard lock(stream.mutex);
    if (stream.discarded || !stream.started) return;
    stream.on_error(description);
  }

  // Needs at least one opened stream. The reference survives growth of the vector, since the
  // streams live on the heap.
  Stream& last() { return *streams.back(); }

 private:
  class Handle : public platform::AudioInputStream {
   public:
    Handle(std::shared_ptr<Stream> stream, std::optional<std::string> start_error)
        : stream_(std::move(stream)), start_error_(std::move(start_error)) {}
    ~Handle() override {
      std::lock_guard lock(stream_->mutex);
      stream_->discarded = true;
      stream_->on_data = nullptr;  // drops the callback's handles, as a real discard does
      stream_->on_error = nullptr;
    }
    std::expected<void, std::string> start() override {
      if (start_error_) return std::unexpected(*start_error_);
      std::lock_guard lock(stream_->mutex);
      stream_->started = true;
      return {};
    }

   private:
    std::shared_ptr<Stream> stream_;
    std::optional<std::string> start_error_;
  };
};

}  // namespace sonorix::audio::testing
