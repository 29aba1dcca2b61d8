#pragma once

// A one-request HTTP server that keeps the request exactly as it arrived on the wire, for
// checks that a parsing server would hide (such as trailing spaces in header values).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "loopback_socket.h"

namespace sonorix::testing {

class RawHttpServer {
 public:
  // Answers the first request with `response` (a complete HTTP/1.1 message).
  explicit RawHttpServer(std::string response) : response_(std::move(response)) {
    const auto listener = open_loopback_listener(1);
    fd_ = listener.fd;
    port_ = listener.port;
    thread_ = std::thread([this] { serve_one(); });
  }

  // Waits for the one exchange to end.
  ~RawHttpServer() {
    thread_.join();
    ::close(fd_);
  }

  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }

  // The request head (request line and header lines); valid once the client has its reply.
  const std::string& head() const { return head_; }

 private:
  void serve_one() {
    const int connection = ::accept(fd_, nullptr, nullptr);
    if (connection < 0) return;
    std::string received;
    char buffer[65536];
    std::size_t head_end = std::string::npos;
    std::size_t body_size = 0;
    while (head_end == std::string::npos || received.size() < head_end + 4 + body_size) {
      const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
      if (head_end == std::string::npos &&
          (head_end = received.find("\r\n\r\n")) != std::string::npos) {
        const std::size_t at = received.find("Content-Length: ");
        if (at != std::string::npos && at < head_end)
          body_size = std::strtoul(received.c_str() + at + 16, nullptr, 10);
      }
    }
    head_ = received.substr(0, head_end);
    ::send(connection, response_.data(), response_.size(), MSG_NOSIGNAL);
    ::close(connection);
  }

  std::string response_;
  std::string head_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace sonorix::testing
