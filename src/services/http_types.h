#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonorix::services {

// Transport limits of a client. The defaults are the production values: a dead connection ends
// in an error, while a slow but moving upload is never cut off (no overall timeout).
struct HttpClientSettings {
  std::chrono::milliseconds connect_timeout{15'000};
  long low_speed_limit = 1;                 // bytes per second ...
  std::chrono::seconds low_speed_time{60};  // ... sustained this long aborts the transfer
  std::size_t max_idle_per_host = 2;
  std::chrono::milliseconds idle_lifetime{30'000};
  // The requests run in a helper process (sonorix-http), which holds the HTTP and TLS libraries
  // and the open connections. It ends this long after its last request, unless it is held.
  std::chrono::milliseconds helper_linger{750};
  // The helper's program; empty: "sonorix-http" beside the running program.
  std::string helper_program;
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

// True when `value` can be carried in a header: no byte below 0x20 except tab, and no 0x7F.
bool is_valid_header_value(std::string_view value);

}  // namespace sonorix::services
