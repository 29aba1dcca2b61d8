#pragma once

// A real HTTP server on the loopback interface, run inside the test process.

#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace sonorix::testing {

class LocalHttpServer {
 public:
  // `routes` registers the handlers before the server starts serving.
  explicit LocalHttpServer(const std::function<void(httplib::Server&)>& routes) {
    routes(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // The socket already listens; waiting here only lets stop() find a running server.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~LocalHttpServer() {
    server_.stop();
    thread_.join();
  }

  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace sonorix::testing
