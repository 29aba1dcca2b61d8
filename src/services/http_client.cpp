/*
 * Sends HTTP requests through a helper process and hands the answers to the caller's handler on
 * the calling thread. A request goes through exchange(), which times and logs it, and send(),
 * which borrows a session from the link, opens a channel and writes the request frame.
 * TransferWait then takes frames from that channel until the transfer is done, stopped or broken.
 * A borrowed session is counted in the link and given back by TransferCount, so the helper is not
 * ended for idleness while a transfer runs.
 */
#include "services/http_client.h"

#include <charconv>
#include <chrono>
#include <exception>

#include "logging/log.h"
#include "services/step_lines.h"
#include "services/url_origin.h"

namespace sonorix::services {
namespace {

// A take uses a server for its transcription and at most one other for its polish.
constexpr std::size_t kRecentOrigins = 2;

// How often a transfer with a stop flag looks at it while no frame arrives.
constexpr std::chrono::milliseconds kStopLook{100};

// The head decides how the caller sees the loss: before it the request failed as a network error,
// after it the answer was cut off while its body was read.
HttpFailure helper_ended(bool head_received) {
  return {
      head_received ? HttpFailureStage::ReadingBody : HttpFailureStage::BeforeResponse,
      std::string(head_received ? "" : "network error: ") + "the HTTP helper ended unexpectedly"};
}

// One transfer's frames on its channel, matched to the caller's handler.
class TransferWait {
 public:
  TransferWait(HelperSession& session, std::uint32_t id, std::shared_ptr<WireChannel> channel)
      : session_(session), id_(id), channel_(std::move(channel)) {}
  // Takes the channel off the session, so frames that still arrive for this id are dropped and a
  // reader thread waiting for room in its queue goes on.
  ~TransferWait() { session_.close(id_); }
  TransferWait(const TransferWait&) = delete;
  TransferWait& operator=(const TransferWait&) = delete;

  // Returns on the first of these: the stop flag, the end of the helper, a reader that wants no
  // more, a tick that throws, a frame that does not fit, or Done, whose payload carries the
  // transfer's own result. A handler's exception passes through to the caller.
  std::expected<void, HttpFailure> run(const ResponseHandler& handler,
                                       const FetchOptions& options) {
    // Without a stop flag there is nothing to look at between frames, so pop() may block until a
    // frame or the end of the stream.
    const auto wait = options.stop != nullptr ? std::optional(kStopLook) : std::nullopt;
    for (;;) {
      if (options.stop != nullptr && options.stop->load()) return stop_cancelled();
      std::optional<WireFrame> frame = channel_->pop(wait);
      if (!frame) {
        // An empty pop means that the wait passed or the stream ended. gone() needs the queue to
        // be drained too, so a Done queued before the helper exited is still returned as the
        // result.
        if (channel_->gone()) return std::unexpected(helper_ended(head_received_));
        continue;
      }
      switch (frame->kind) {
        case WireKind::Head: {
          const auto head = decode_head(frame->payload);
          if (!head) return std::unexpected(malformed());
          head_received_ = true;
          if (handler.on_head) guarded([&] { handler.on_head(*head); });
          break;
        }
        case WireKind::Data: {
          bool wanted = true;
          if (handler.on_data) guarded([&] { wanted = handler.on_data(frame->payload); });
          if (!wanted) {
            // Returns without waiting for the helper's Done: frames already under way find no
            // channel once the destructor has closed it.
            stop(kStopByReader);
            return std::unexpected(
                HttpFailure{HttpFailureStage::StoppedByReader, "the reader stopped the transfer"});
          }
          break;
        }
        case WireKind::Tick:
          if (options.tick) {
            // A tick can cancel by throwing: unlike a handler's exception, this one is swallowed
            // and becomes Cancelled.
            try {
              options.tick();
            } catch (...) {
              return stop_cancelled();
            }
          }
          break;
        case WireKind::Done:
          return decode_done(frame->payload);
        default:
          return std::unexpected(malformed());
      }
    }
  }

 private:
  static HttpFailure malformed() {
    return {HttpFailureStage::BeforeResponse,
            "network error: the HTTP helper's answer was malformed"};
  }

  // Runs a handler; when it throws, the transfer is stopped and the exception goes on.
  template <typename Call>
  void guarded(Call call) {
    try {
      call();
    } catch (...) {
      // Without this the helper would go on receiving a body that nobody reads.
      stop(kStopCancel);
      throw;
    }
  }

  std::unexpected<HttpFailure> stop_cancelled() {
    stop(kStopCancel);
    return std::unexpected(HttpFailure{HttpFailureStage::Cancelled, "cancelled"});
  }

  // The result of the write is not looked at: by then the callers have settled what they return or
  // throw.
  void stop(std::string_view why) { session_.send(WireKind::Stop, id_, {why}); }

  HelperSession& session_;
  const std::uint32_t id_;
  std::shared_ptr<WireChannel> channel_;
  bool head_received_ = false;
};

// Ends the link's count of a transfer, after the session it used is let go.
struct TransferCount {
  HelperLink& link;
  std::shared_ptr<HelperSession> session;
  ~TransferCount() {
    // In the other order the link could drop its own reference once the count is zero, leaving
    // this thread with the last one and so with the wait for the helper's exit.
    session.reset();
    link.end();
  }
};

}  // namespace

// Starts the link's lifetime thread but no helper process; that waits for a transfer or a hold.
HttpClient::HttpClient(HttpClientSettings settings) : settings_(settings), link_(settings) {}

HttpClient::~HttpClient() = default;

std::expected<void, HttpFailure> HttpClient::post(const HttpRequest& request,
                                                  const ResponseHandler& handler) {
  // Noted before the outcome is known, so a failed POST counts too; get() and fetch() leave the
  // list alone.
  note_origin(request.url);
  return exchange(request, WireMethod::Post, handler);
}

void HttpClient::note_origin(const std::string& url) {
  const std::string origin = origin_of(url);
  if (origin == url) return;  // not an http or https URL
  std::lock_guard lock(origins_mutex_);
  // Moves a known origin to the front instead of listing it twice: with [A, B], a POST to B gives
  // [B, A], and one to C then gives [C, B].
  std::erase(recent_origins_, origin);
  recent_origins_.insert(recent_origins_.begin(), origin);
  if (recent_origins_.size() > kRecentOrigins) recent_origins_.resize(kRecentOrigins);
}

void HttpClient::hold() {
  std::vector<std::string> origins;
  {
    // Copied out so that the link's mutex is not taken while this one is held.
    std::lock_guard lock(origins_mutex_);
    origins = recent_origins_;
  }
  // No request yet, no server to prepare for: the first one starts the helper itself.
  if (origins.empty()) return;
  link_.hold(std::move(origins));
}

std::expected<void, HttpFailure> HttpClient::get(const std::string& url,
                                                 const std::string& authorization,
                                                 const ResponseHandler& handler) {
  const HttpRequest request{
      .url = url, .authorization = authorization, .form = {}, .body = {}, .content_type = {}};
  return exchange(request, WireMethod::Get, handler);
}

std::expected<void, HttpFailure> HttpClient::fetch(const std::string& url,
                                                   const FetchOptions& options,
                                                   const ResponseHandler& handler) {
  const HttpRequest request{
      .url = url, .authorization = {}, .form = {}, .body = {}, .content_type = {}};
  return exchange(request, WireMethod::Get, handler, options);
}

std::expected<void, HttpFailure> HttpClient::exchange(const HttpRequest& request, WireMethod method,
                                                      const ResponseHandler& handler,
                                                      const FetchOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  HttpOutcome outcome;
  ResponseHandler observed = handler;
  // Replaces just on_head in the copy, to note the status for the log; on_data stays the caller's.
  // The references stay valid because send() runs the handlers before it returns.
  observed.on_head = [&](const ResponseHead& head) {
    outcome.status = head.status;
    if (handler.on_head) handler.on_head(head);
  };
  auto sent = send(request, method, observed, options);
  if (!sent) outcome.failure = sent.error().description;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  // A completed transfer with status 404 is logged as a warning, yet the caller gets success and
  // has to judge the status from on_head.
  const bool fine = sent && outcome.status >= 200 && outcome.status <= 299;
  logging::log(fine ? logging::Severity::Info : logging::Severity::Warning,
               http_exchange_line(method == WireMethod::Get ? "GET" : "POST", request.url, outcome,
                                  elapsed, request.authorization));
  return sent;
}

std::expected<void, HttpFailure> HttpClient::send(const HttpRequest& request, WireMethod method,
                                                  const ResponseHandler& handler,
                                                  const FetchOptions& options) {
  // Checked first, so a bad value neither starts a helper nor adds to the link's count.
  if (!is_valid_header_value(request.authorization)) {
    return std::unexpected(
        HttpFailure{HttpFailureStage::BeforeResponse,
                    "builder error: the Authorization header value contains a control character"});
  }
  auto session = link_.begin();
  if (!session)
    return std::unexpected(
        HttpFailure{HttpFailureStage::BeforeResponse, "network error: " + session.error()});
  // Moved, not copied: a reference left in `session` would outlive `count` and defeat the order in
  // its destructor.
  const TransferCount count{link_, std::move(*session)};
  // The channel is registered before the request is written, because the session's reader drops
  // frames whose id it does not know.
  auto [id, channel] = count.session->open();
  // Declared after `count`, so it is destroyed first and closes its channel while the session is
  // still held.
  TransferWait wait(*count.session, id, std::move(channel));
  std::string description;
  if (!count.session->send(WireKind::Request, id,
                           encode_request(method, request, options, description)))
    return std::unexpected(helper_ended(false));
  return wait.run(handler, options);
}

void HttpClient::cancel_transfers() {
  // Nothing is started just to be cancelled. The frame's id 0 belongs to no transfer, as ids count
  // up from 1; the cancelled transfers end through their own Done frames.
  auto session = link_.begin_if_running();
  if (!session) return;
  const TransferCount count{link_, std::move(session)};
  count.session->send(WireKind::CancelAll, 0, {});
}

// Asks over a channel of its own and blocks until the helper answers or ends. A failed write, an
// ended helper or another kind of frame gives 0.
std::size_t HttpClient::idle_connections(const std::string& url) {
  auto session = link_.begin_if_running();
  if (!session) return 0;
  const TransferCount count{link_, std::move(session)};
  auto [id, channel] = count.session->open();
  // Used for its destructor, which closes the channel; the pointer is copied because pop() below
  // needs it.
  const TransferWait closing(*count.session, id, channel);
  if (!count.session->send(WireKind::IdleQuery, id, {url})) return 0;
  const std::optional<WireFrame> answer = channel->pop(std::nullopt);
  std::size_t idle = 0;
  if (answer && answer->kind == WireKind::IdleCount)
    std::from_chars(answer->payload.data(), answer->payload.data() + answer->payload.size(), idle);
  return idle;
}

std::shared_ptr<HttpClient> shared_http_client() {
  static const std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>();
  return client;
}

}  // namespace sonorix::services
