#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonorix::services {

class ConnectionPool;

// Transport limits of a client. The defaults are the production values: a dead connection ends
// in an error, while a slow but moving upload is never cut off (no overall timeout).
struct HttpClientSettings {
  std::chrono::milliseconds connect_timeout{15'000};
  long low_speed_limit = 1;                 // bytes per second ...
  std::chrono::seconds low_speed_time{60};  // ... sustained this long aborts the transfer
  std::size_t max_idle_per_host = 2;
  std::chrono::milliseconds idle_lifetime{30'000};
};

// One part of a multipart/form-data body.
struct FormPart {
  std::string name;
  std::string data;
  std::optional<std::string> file_name;
  std::optional<std::string> content_type;
};

// A request with a bearer token; a POST carries either a form or a raw body.
struct HttpRequest {
  std::string url;
  std::string authorization;   // value of the "Authorization" header
  std::vector<FormPart> form;  // sent as multipart/form-data when not empty
  std::string body;
  std::string content_type;  // of `body`
};

struct ResponseHead {
  long status = 0;
  std::string content_type;                     // empty when the reply names none
  std::optional<std::uint64_t> content_length;  // of this reply's body, when it names one
  std::string content_range;                    // the Content-Range header's value, or empty

  bool succeeded() const { return status >= 200 && status <= 299; }
};

// Called on the sending thread: once with the final status and headers, then with each piece of
// the body as it arrives. Returning false from on_data stops the transfer.
struct ResponseHandler {
  std::function<void(const ResponseHead&)> on_head;
  std::function<bool(std::string_view)> on_data;
};

enum class HttpFailureStage {
  BuildingForm,     // the form builder rejected a part
  BeforeResponse,   // request construction or transport failed before a status arrived
  ReadingBody,      // the transfer failed after the status arrived
  StoppedByReader,  // on_data returned false
  Cancelled,        // cancel_transfers() was called while the transfer ran
};

struct HttpFailure {
  HttpFailureStage stage;
  std::string description;
};

// How a GET fetches a large file: from a byte offset on, through redirects, stoppable alone.
struct FetchOptions {
  std::uint64_t range_from = 0;  // above 0, asks for "Range: bytes=<range_from>-"
  bool follow_redirects = false;
  const std::atomic<bool>* stop = nullptr;  // when it turns true the transfer ends (Cancelled)
  // Called on the sending thread now and then, also while no byte arrives (about once a second
  // then): lets a caller tell of a stalled transfer.
  std::function<void()> tick;
};

// The error text of a request that cancel_transfers() ended.
inline constexpr std::string_view kCancelledError = "Cancelled";

// The process's HTTP client: safe for concurrent use; its pooled connections are shared by
// every request.
class HttpClient {
 public:
  explicit HttpClient(HttpClientSettings settings = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  std::expected<void, HttpFailure> post(const HttpRequest& request, const ResponseHandler& handler);
  // A GET with a bearer token, over the same pooled connections and limits as the POSTs.
  std::expected<void, HttpFailure> get(const std::string& url, const std::string& authorization,
                                       const ResponseHandler& handler);
  // A GET of a (large) file without credentials; a redirect's own head is not reported.
  std::expected<void, HttpFailure> fetch(const std::string& url, const FetchOptions& options,
                                         const ResponseHandler& handler);

  // Ends every transfer that runs now at once (with HttpFailureStage::Cancelled); later ones are
  // not affected.
  void cancel_transfers() { cancel_epoch_.fetch_add(1); }

  // Idle pooled connections to the origin of `url` (scheme, host and port).
  std::size_t idle_connections(const std::string& url) const;

  const HttpClientSettings& settings() const { return settings_; }

 private:
  enum class Method { Post, Get };
  // send() with one log line of the outcome.
  std::expected<void, HttpFailure> exchange(const HttpRequest& request, Method method,
                                            const ResponseHandler& handler,
                                            const FetchOptions& options = {});
  std::expected<void, HttpFailure> send(const HttpRequest& request, Method method,
                                        const ResponseHandler& handler,
                                        const FetchOptions& options);

  HttpClientSettings settings_;
  std::unique_ptr<ConnectionPool> pool_;
  std::atomic<std::uint64_t> cancel_epoch_{0};
};

// The one client of the process, created on the first call (concurrent first calls wait for the
// same instance). Throws std::runtime_error("Failed to build HTTP client") when the transport
// cannot be set up; a later call tries again.
std::shared_ptr<HttpClient> shared_http_client();

// True when `value` can be carried in a header: no byte below 0x20 except tab, and no 0x7F.
bool is_valid_header_value(std::string_view value);

}  // namespace sonorix::services
