#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "services/http_helper_link.h"
#include "services/http_types.h"
#include "services/http_wire.h"

namespace sonorix::services {

// The process's HTTP client: safe for concurrent use. Its transfers run in a helper process
// (sonorix-http) that holds the HTTP and TLS libraries and the pooled connections, shared by
// every request while it runs; it ends shortly after the last one, so none of that stays in
// the application between takes. Handlers are called on the sending thread.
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
  void cancel_transfers();

  // Idle pooled connections to the origin of `url` (scheme, host and port); none while no
  // helper runs.
  std::size_t idle_connections(const std::string& url);

  // Has the helper started now, in the background, and kept until release(): a take holds it
  // from the start of its recording, so that its requests find it ready, with connections open
  // to the servers of the latest requests. Does nothing before the first request.
  void hold();
  void release() { link_.release(); }
  bool helper_running() const { return link_.helper_running(); }

  const HttpClientSettings& settings() const { return settings_; }

 private:
  // send() with one log line of the outcome.
  std::expected<void, HttpFailure> exchange(const HttpRequest& request, WireMethod method,
                                            const ResponseHandler& handler,
                                            const FetchOptions& options = {});
  std::expected<void, HttpFailure> send(const HttpRequest& request, WireMethod method,
                                        const ResponseHandler& handler,
                                        const FetchOptions& options);

  void note_origin(const std::string& url);

  HttpClientSettings settings_;
  HelperLink link_;
  std::mutex origins_mutex_;
  std::vector<std::string> recent_origins_;  // of the latest POSTs, newest first
};

// The one client of the process, created on the first call (concurrent first calls wait for the
// same instance).
std::shared_ptr<HttpClient> shared_http_client();

}  // namespace sonorix::services
