#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "services/http_client.h"

namespace sonorix::local_models {

// The HTTP part of a download: a GET of `url` from byte `from` on (a range request above 0),
// following redirects, that ends at once when `stop` turns true. `tick` is called now and then
// on the same thread, also while no byte arrives. Replies and failures are the HTTP client's.
class ModelTransfer {
 public:
  virtual ~ModelTransfer() = default;
  virtual std::expected<void, services::HttpFailure> get(const std::string& url, std::uint64_t from,
                                                         const std::atomic<bool>& stop,
                                                         const services::ResponseHandler& handler,
                                                         const std::function<void()>& tick) = 0;
};

// Over the network, with an HTTP client of the downloads' own (created on the first use, so
// libcurl is loaded only when a download starts).
std::shared_ptr<ModelTransfer> make_network_transfer();

}  // namespace sonorix::local_models
