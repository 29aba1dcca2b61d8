#include "platform/linux/pulse_cue_output.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/linux/cue_sounds.h"

namespace sonorix::platform {

std::unique_ptr<CueOutput> make_cue_output() {
  return std::make_unique<linux_pulse::PulseCueOutput>();
}

}  // namespace sonorix::platform

namespace sonorix::platform::linux_pulse {
namespace {

using namespace std::chrono_literals;

// After a loss the server is looked for this often, this many times (a restart takes a moment).
constexpr auto kRetryEvery = 500ms;
constexpr int kRetriesAfterLoss = 40;

constexpr std::array<Cue, 2> kCues{Cue::Start, Cue::Stop};

const char* sample_name(Cue cue) {
  return cue == Cue::Start ? "sonorix-cue-start" : "sonorix-cue-stop";
}

std::size_t slot(Cue cue) { return cue == Cue::Start ? 0 : 1; }

void on_stream_state(pa_stream*, void* mainloop) {
  signal_mainloop(static_cast<pa_threaded_mainloop*>(mainloop));
}

// Waits, with the main loop locked, until the stream's state is `wanted` or a failure.
bool wait_for_state(PulseConnection& server, pa_stream* stream, pa_stream_state_t wanted) {
  for (;;) {
    pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == wanted) return true;
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) return false;
    pa_threaded_mainloop_wait(server.mainloop());
  }
}

// Puts the cue's samples into the server's sample cache under its name (replacing an older one).
std::expected<void, std::string> upload(PulseConnection& server, Cue cue) {
  MainloopLock lock(server.mainloop());
  auto samples = cue_samples(cue);
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
  pa_stream* stream = pa_stream_new_with_proplist(server.context(), sample_name(cue),
                                                  &kCueSampleSpec, nullptr, properties);
  pa_proplist_free(properties);
  if (stream == nullptr) return std::unexpected(server.last_error());
  pa_stream_set_state_callback(stream, on_stream_state, server.mainloop());
  bool done =
      pa_stream_connect_upload(stream, samples.size()) == 0 &&
      wait_for_state(server, stream, PA_STREAM_READY) &&
      pa_stream_write(stream, samples.data(), samples.size(), nullptr, 0, PA_SEEK_RELATIVE) == 0 &&
      pa_stream_finish_upload(stream) == 0 && !wait_for_state(server, stream, PA_STREAM_FAILED) &&
      pa_stream_get_state(stream) == PA_STREAM_TERMINATED;
  std::string error = done ? "" : server.last_error();
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_unref(stream);
  if (!done) return std::unexpected(error);
  return {};
}

}  // namespace

struct PulseCueOutput::Link {
  // The sink input of each cue's latest play (touched with the main loop locked), so that a new
  // play cuts it off. Before `server`, which stops the main loop first when the link goes.
  std::array<std::uint32_t, 2> playing{PA_INVALID_INDEX, PA_INVALID_INDEX};
  std::shared_ptr<PulseConnection> server;
};

PulseCueOutput::PulseCueOutput(std::optional<std::string> server)
    : server_(std::move(server)), worker_([this](std::stop_token stop) { keep_ready(stop); }) {}

PulseCueOutput::~PulseCueOutput() {
  worker_.request_stop();
  worker_.join();
  std::shared_ptr<Link> link;
  {
    std::lock_guard lock(mutex_);
    link = std::exchange(link_, nullptr);
  }
  if (!link) return;
  MainloopLock lock(link->server->mainloop());
  for (Cue cue : kCues) {
    pa_operation* removed =
        pa_context_remove_sample(link->server->context(), sample_name(cue), nullptr, nullptr);
    link->server->wait_for(removed);
  }
}

void PulseCueOutput::play(Cue cue, double volume) {
  std::shared_ptr<Link> link;
  {
    std::lock_guard lock(mutex_);
    link = link_;
    if (!link) {
      wanted_ = true;  // a cue without a server: look for one again, in the background
      wake_.notify_all();
      return;
    }
  }
  MainloopLock lock(link->server->mainloop());
  pa_context* context = link->server->context();
  std::uint32_t& playing = link->playing[slot(cue)];
  if (playing != PA_INVALID_INDEX) {
    if (pa_operation* cut = pa_context_kill_sink_input(context, playing, nullptr, nullptr))
      pa_operation_unref(cut);
    playing = PA_INVALID_INDEX;
  }
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
  pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, sample_name(cue));
  auto started = [](pa_context*, std::uint32_t index, void* slot) {
    *static_cast<std::uint32_t*>(slot) = index;
  };
  pa_operation* play = pa_context_play_sample_with_proplist(context, sample_name(cue), nullptr,
                                                            pa_sw_volume_from_linear(volume),
                                                            properties, started, &playing);
  pa_proplist_free(properties);
  if (play != nullptr) pa_operation_unref(play);
}

int PulseCueOutput::uploads() {
  std::lock_guard lock(mutex_);
  return uploads_;
}

void PulseCueOutput::on_lost() {
  std::lock_guard lock(mutex_);
  wanted_ = true;
  retries_ = kRetriesAfterLoss;
  told_missing_ = false;
  wake_.notify_all();
}

void PulseCueOutput::keep_ready(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    if (!wanted_) {
      if (retries_ > 0 && !link_) {
        if (!wake_.wait_for(lock, stop, kRetryEvery, [this] { return wanted_; })) {
          if (stop.stop_requested()) break;
          --retries_;
          wanted_ = true;
        }
      } else {
        wake_.wait(lock, stop, [this] { return wanted_; });
      }
      continue;
    }
    wanted_ = false;
    // The link being replaced goes here, off its own main loop's thread.
    std::shared_ptr<Link> old = std::exchange(link_, nullptr);
    lock.unlock();
    old.reset();
    auto link = std::make_shared<Link>();
    std::string failure;
    auto server = PulseConnection::connect(server_, [this] { on_lost(); });
    if (!server) failure = server.error();
    for (Cue cue : kCues) {
      if (!failure.empty()) break;
      if (auto uploaded = upload(**server, cue); !uploaded) failure = uploaded.error();
    }
    lock.lock();
    if (failure.empty()) {
      link->server = *server;
      link_ = std::move(link);
      ++uploads_;
      retries_ = 0;
      told_missing_ = false;
    } else if (!told_missing_ && retries_ == 0) {  // after a loss: once the retries ran out
      told_missing_ = true;
      std::fprintf(stderr, "Sounds: no sound server for the start and stop sounds (%s)\n",
                   failure.c_str());
    }
  }
}

}  // namespace sonorix::platform::linux_pulse
