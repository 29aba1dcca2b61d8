/*
 * Carries out model transfers by handing each GET to one HTTP client, which is made on the first
 * request and kept as long as this object lives.
 */
#include <mutex>

#include "local_models/model_transfer.h"

namespace sonorix::local_models {
namespace {

class NetworkTransfer final : public ModelTransfer {
 public:
  std::expected<void, services::HttpFailure> get(const std::string& url, std::uint64_t from,
                                                 const std::atomic<bool>& stop,
                                                 const services::ResponseHandler& handler,
                                                 const std::function<void()>& tick) override {
    return client().fetch(
        url, {.range_from = from, .follow_redirects = true, .stop = &stop, .tick = tick}, handler);
  }

 private:
  services::HttpClient& client() {
    // Threads that race on the first request end up with the same client. If its construction
    // throws, the next call tries again.
    std::call_once(created_, [this] { client_ = std::make_unique<services::HttpClient>(); });
    return *client_;
  }

  std::once_flag created_;
  std::unique_ptr<services::HttpClient> client_;
};

}  // namespace

std::shared_ptr<ModelTransfer> make_network_transfer() {
  return std::make_shared<NetworkTransfer>();
}

}  // namespace sonorix::local_models
