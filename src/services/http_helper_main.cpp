// sonorix-http: runs the application's HTTP transfers, so that libcurl, its TLS library and the
// open connections live in a process that ends between takes. It speaks the frames of
// services/http_wire.h over its standard input, which is a socket to the application, runs each
// request on its own thread and ends when the application closes its side.

#include <atomic>
#include <charconv>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/socket_child.h"
#include "services/curl_transfers.h"
#include "services/http_wire.h"

namespace sonorix::services {
namespace {

struct Running {
  std::atomic<bool> cancel{false};
  std::atomic<bool> stopped_by_reader{false};
  std::atomic<bool> finished{false};
  std::jthread worker;
};

class Helper {
 public:
  Helper(int socket, const HttpClientSettings& settings) : socket_(socket) {
    try {
      transfers_ = std::make_unique<CurlTransfers>(settings);
    } catch (const std::exception& error) {
      setup_error_ = error.what();
    }
  }

  ~Helper() {
    for (auto& [id, running] : running_) running->cancel = true;
    running_.clear();  // joins the workers
  }

  // Serves frames until the application closes the socket.
  void serve() {
    while (auto frame = read_frame(socket_)) {
      reap_finished();
      switch (frame->kind) {
        case WireKind::Request:
          start(frame->id, frame->payload);
          break;
        case WireKind::CancelAll:
          // Every transfer asked for before this frame, and only those.
          for (auto& [id, running] : running_) running->cancel = true;
          break;
        case WireKind::Stop:
          if (const auto found = running_.find(frame->id); found != running_.end()) {
            if (frame->payload == kStopByReader) found->second->stopped_by_reader = true;
            found->second->cancel = true;
          }
          break;
        case WireKind::Preconnect:
          preconnect(frame->payload);
          break;
        case WireKind::IdleQuery: {
          const std::size_t count = transfers_ ? transfers_->idle_connections(frame->payload) : 0;
          send(WireKind::IdleCount, frame->id, {std::to_string(count)});
          break;
        }
        default:
          break;  // not for this side: ignored
      }
    }
  }

 private:
  bool send(WireKind kind, std::uint32_t id, const std::vector<std::string_view>& pieces) {
    std::lock_guard lock(write_mutex_);
    return write_frame(socket_, kind, id, pieces);
  }

  void start(std::uint32_t id, const std::string& payload) {
    auto decoded = decode_request(payload);
    if (!decoded || !transfers_) {
      const std::string why = decoded ? "network error: " + setup_error_ : decoded.error();
      send(WireKind::Done, id,
           {encode_done(std::unexpected(HttpFailure{HttpFailureStage::BeforeResponse, why}))});
      return;
    }
    auto running = std::make_unique<Running>();
    Running& state = *running;
    state.worker = std::jthread([this, id, &state, wire = std::move(*decoded)] {
      run(id, wire, state);
      state.finished = true;
    });
    running_[id] = std::move(running);
  }

  void run(std::uint32_t id, const WireRequest& wire, Running& state) {
    const ResponseHandler handler{
        [this, id](const ResponseHead& head) { send(WireKind::Head, id, {encode_head(head)}); },
        [this, id, &state](std::string_view piece) {
          return !state.stopped_by_reader && send(WireKind::Data, id, {piece});
        }};
    FetchOptions options{.range_from = wire.range_from,
                         .follow_redirects = wire.follow_redirects,
                         .stop = &state.cancel,
                         .tick = nullptr};
    if (wire.wants_ticks) options.tick = [this, id] { send(WireKind::Tick, id, {}); };
    std::expected<void, HttpFailure> outcome;
    try {
      outcome = transfers_->send(wire, handler, options);
    } catch (const std::exception& error) {
      outcome = std::unexpected(HttpFailure{HttpFailureStage::BeforeResponse, error.what()});
    }
    send(WireKind::Done, id, {encode_done(outcome)});
  }

  // On a thread of its own, tracked as a transfer so that the helper waits for it at its end.
  void preconnect(const std::string& origin) {
    if (!transfers_) return;
    auto running = std::make_unique<Running>();
    Running& state = *running;
    state.worker = std::jthread([this, &state, origin] {
      transfers_->preconnect(origin, state.cancel);
      state.finished = true;
    });
    running_[kPreconnectIds - ++preconnects_] = std::move(running);
  }

  void reap_finished() {
    std::erase_if(running_, [](const auto& entry) { return entry.second->finished.load(); });
  }

  const int socket_;
  std::unique_ptr<CurlTransfers> transfers_;
  std::string setup_error_;
  std::mutex write_mutex_;
  std::map<std::uint32_t, std::unique_ptr<Running>> running_;
  // Pre-connections are kept among the transfers under numbers counted down from here, far
  // from the application's, which count up from 1.
  static constexpr std::uint32_t kPreconnectIds = 0xFFFFFFFFu;
  std::uint32_t preconnects_ = 0;
};

// "--name=value" as a number, or nothing.
std::optional<long> number_option(std::string_view argument, std::string_view name) {
  if (!argument.starts_with(name) || argument.size() <= name.size() || argument[name.size()] != '=')
    return std::nullopt;
  const std::string_view digits = argument.substr(name.size() + 1);
  long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

HttpClientSettings settings_from(int argc, char** argv) {
  HttpClientSettings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (auto value = number_option(argument, "--connect-timeout-ms"))
      settings.connect_timeout = std::chrono::milliseconds(*value);
    else if (auto value = number_option(argument, "--low-speed-limit"))
      settings.low_speed_limit = *value;
    else if (auto value = number_option(argument, "--low-speed-time-s"))
      settings.low_speed_time = std::chrono::seconds(*value);
    else if (auto value = number_option(argument, "--max-idle-per-host"))
      settings.max_idle_per_host = static_cast<std::size_t>(*value);
    else if (auto value = number_option(argument, "--idle-lifetime-ms"))
      settings.idle_lifetime = std::chrono::milliseconds(*value);
  }
  return settings;
}

}  // namespace
}  // namespace sonorix::services

int main(int argc, char** argv) {
  // Only the socket and the standard streams are the helper's: nothing else the application
  // held open stays open here.
  const int socket = sonorix::platform::socket_to_application();
  sonorix::services::Helper helper(socket, sonorix::services::settings_from(argc, argv));
  helper.serve();
  return 0;
}
