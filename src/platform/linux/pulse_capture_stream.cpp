#include "platform/linux/pulse_capture_stream.h"

#include <cstring>
#include <utility>

namespace sonorix::platform::linux_pulse {
namespace {

// The first buffer comes after 20 ms, so the first words are held at once. Once it has come the
// stream asks for 50 ms buffers: 20 a second are plenty for a meter drawn 8 times a second, and
// each buffer wakes the sound server's thread, the capture thread and the recorder.
constexpr pa_usec_t kFirstFragmentUsec = 20'000;
constexpr pa_usec_t kFragmentUsec = 50'000;

}  // namespace

PulseCaptureStream::PulseCaptureStream(std::shared_ptr<PulseConnection> connection,
                                       std::size_t frame_bytes, InputDataCallback on_data,
                                       InputErrorCallback on_error)
    : connection_(std::move(connection)),
      frame_bytes_(frame_bytes),
      on_data_(std::move(on_data)),
      on_error_(std::move(on_error)),
      capture_thread_([this] { run_callbacks(); }) {}

std::expected<std::unique_ptr<PulseCaptureStream>, std::string> PulseCaptureStream::open(
    std::shared_ptr<PulseConnection> connection, const std::string& source,
    const pa_sample_spec& spec, const pa_channel_map& map, InputDataCallback on_data,
    InputErrorCallback on_error) {
  std::unique_ptr<PulseCaptureStream> stream(new PulseCaptureStream(
      std::move(connection), pa_frame_size(&spec), std::move(on_data), std::move(on_error)));
  if (auto connected = stream->connect(source, spec, map); !connected)
    return std::unexpected(connected.error());
  return stream;
}

std::expected<void, std::string> PulseCaptureStream::connect(const std::string& source,
                                                             const pa_sample_spec& spec,
                                                             const pa_channel_map& map) {
  MainloopLock lock(connection_->mainloop());
  stream_ = pa_stream_new(connection_->context(), "Sonorix capture", &spec, &map);
  if (stream_ == nullptr) return std::unexpected(connection_->last_error());
  pa_stream_set_state_callback(
      stream_, [](pa_stream*, void* self) { static_cast<PulseCaptureStream*>(self)->on_state(); },
      this);
  pa_stream_set_read_callback(
      stream_,
      [](pa_stream*, std::size_t, void* self) {
        static_cast<PulseCaptureStream*>(self)->on_readable();
      },
      this);

  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFirstFragmentUsec, &spec));
  steady_fragment_bytes_ = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentUsec, &spec));
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED |
                                              PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_record(stream_, source.c_str(), &attr, flags) < 0)
    return std::unexpected(connection_->last_error());
  for (;;) {
    pa_stream_state_t state = pa_stream_get_state(stream_);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) return std::unexpected(connection_->last_error());
    pa_threaded_mainloop_wait(connection_->mainloop());
  }
  ready_ = true;
  return {};
}

std::expected<void, std::string> PulseCaptureStream::start() {
  MainloopLock lock(connection_->mainloop());
  struct Result {
    pa_threaded_mainloop* mainloop;
    bool success = false;
  } result{connection_->mainloop()};
  auto on_done = [](pa_stream*, int success, void* self) {
    auto* out = static_cast<Result*>(self);
    out->success = success != 0;
    signal_mainloop(out->mainloop);
  };
  if (!connection_->wait_for(pa_stream_cork(stream_, 0, on_done, &result)) || !result.success)
    return std::unexpected(connection_->last_error());
  return {};
}

PulseCaptureStream::~PulseCaptureStream() {
  close_server_stream();
  {
    std::lock_guard lock(queue_mutex_);
    closing_ = true;
  }
  queue_changed_.notify_one();
  capture_thread_.join();
}

void PulseCaptureStream::close_server_stream() {
  MainloopLock lock(connection_->mainloop());
  if (stream_ == nullptr) return;
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_read_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

// Main loop thread: copy every readable fragment out as whole frames.
void PulseCaptureStream::on_readable() {
  const void* data = nullptr;
  std::size_t length = 0;
  while (pa_stream_readable_size(stream_) > 0) {
    if (pa_stream_peek(stream_, &data, &length) < 0 || length == 0) return;
    if (data != nullptr) {  // a null pointer with a length is a hole: nothing was recorded
      const auto* bytes = static_cast<const std::byte*>(data);
      partial_frame_.insert(partial_frame_.end(), bytes, bytes + length);
      std::size_t whole = partial_frame_.size() / frame_bytes_ * frame_bytes_;
      if (whole > 0) {
        std::vector<float> samples(whole / sizeof(float));
        std::memcpy(samples.data(), partial_frame_.data(), whole);
        partial_frame_.erase(partial_frame_.begin(),
                             partial_frame_.begin() + static_cast<std::ptrdiff_t>(whole));
        push(std::move(samples));
      }
    }
    pa_stream_drop(stream_);
  }
  if (steady_fragment_bytes_ != 0) widen_fragments();
}

// Main loop thread: after the first buffer, fewer and larger ones (see kFragmentUsec).
void PulseCaptureStream::widen_fragments() {
  pa_buffer_attr attr{};
  attr.maxlength = attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = std::exchange(steady_fragment_bytes_, 0);
  if (pa_operation* operation = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr))
    pa_operation_unref(operation);
}

// Main loop thread: a stream that was running and fails reports it once.
void PulseCaptureStream::on_state() {
  pa_stream_state_t state = pa_stream_get_state(stream_);
  if (ready_ && (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)) {
    ready_ = false;
    push(connection_->last_error());
  }
  signal_mainloop(connection_->mainloop());
}

void PulseCaptureStream::push(Item item) {
  {
    std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(item));
  }
  queue_changed_.notify_one();
}

// Capture thread: deliver in order; on close, deliver what is left and end.
void PulseCaptureStream::run_callbacks() {
  for (;;) {
    Item item;
    {
      std::unique_lock lock(queue_mutex_);
      queue_changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      if (auto* samples = std::get_if<std::vector<float>>(&item)) {
        if (on_data_) on_data_(*samples);
      } else if (on_error_) {
        on_error_(std::get<std::string>(item));
      }
    } catch (...) {
      // A failing callback must not end the capture thread (and with it the process).
    }
  }
}

}  // namespace sonorix::platform::linux_pulse
