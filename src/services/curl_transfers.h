#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "services/connection_pool.h"
#include "services/http_types.h"
#include "services/http_wire.h"

namespace sonorix::services {

// The HTTP helper's transfers through libcurl: safe for concurrent use, over pooled connections
// shared by every transfer. Handlers are called on the sending thread; a transfer ends as
// cancelled once its options' stop flag turns true.
class CurlTransfers {
 public:
  // Loads libcurl and its TLS library, or throws std::runtime_error.
  explicit CurlTransfers(const HttpClientSettings& settings);
  ~CurlTransfers();
  CurlTransfers(const CurlTransfers&) = delete;
  CurlTransfers& operator=(const CurlTransfers&) = delete;

  std::expected<void, HttpFailure> send(const WireRequest& wire, const ResponseHandler& handler,
                                        const FetchOptions& options);

  // Opens a connection to `origin` ("scheme://host:port") and keeps it in the pool, by asking
  // for the head of its root without credentials: what the answer says does not matter. Ends
  // early when `stop` turns true.
  void preconnect(const std::string& origin, const std::atomic<bool>& stop);

  // Idle pooled connections to the origin of `url` (scheme, host and port).
  std::size_t idle_connections(const std::string& url) const;

 private:
  HttpClientSettings settings_;
  std::unique_ptr<ConnectionPool> pool_;
};

}  // namespace sonorix::services
