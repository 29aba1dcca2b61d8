#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/http_types.h"

namespace sonorix::services {

// The frames the application and its HTTP helper exchange over a stream socket. A frame is a
// little-endian u32 length (of what follows), a kind byte, a u32 transfer number and a payload.
enum class WireKind : std::uint8_t {
  // application → helper
  Request = 1,     // a transfer to run (encode_request)
  CancelAll = 2,   // ends every transfer that runs now, as cancelled
  Stop = 3,        // ends one transfer; payload kStopByReader or kStopCancel
  IdleQuery = 4,   // payload: a URL; answered by IdleCount
  Preconnect = 5,  // payload: an origin to open a pooled connection to; not answered
  // helper → application
  Head = 10,       // the reply's status and headers (encode_head)
  Data = 11,       // a piece of the body
  Tick = 12,       // a fetch's progress tick, also while no byte arrives
  Done = 13,       // the transfer's end (encode_done); nothing follows it for that number
  IdleCount = 14,  // payload: the count in decimal
};

inline constexpr std::string_view kStopByReader = "reader";
inline constexpr std::string_view kStopCancel = "cancel";

struct WireFrame {
  WireKind kind;
  std::uint32_t id = 0;
  std::string payload;
};

// Writes one frame whose payload is the pieces one after the other; false when the socket is
// closed or fails. Never raises SIGPIPE.
bool write_frame(int fd, WireKind kind, std::uint32_t id,
                 const std::vector<std::string_view>& pieces);

// The next frame, or nothing at the end of the stream, on an error or on a malformed frame.
std::optional<WireFrame> read_frame(int fd);

enum class WireMethod : std::uint8_t { Post, Get };

// A transfer as the helper runs it.
struct WireRequest {
  WireMethod method = WireMethod::Post;
  HttpRequest request;
  std::uint64_t range_from = 0;
  bool follow_redirects = false;
  bool wants_ticks = false;
};

// A request's payload as pieces that point into `request` (its body and form parts are not
// copied) and into `description`, which holds the rest.
std::vector<std::string_view> encode_request(WireMethod method, const HttpRequest& request,
                                             const FetchOptions& options, std::string& description);
std::expected<WireRequest, std::string> decode_request(std::string_view payload);

std::string encode_head(const ResponseHead& head);
std::optional<ResponseHead> decode_head(std::string_view payload);

std::string encode_done(const std::expected<void, HttpFailure>& outcome);
std::expected<void, HttpFailure> decode_done(std::string_view payload);

}  // namespace sonorix::services
