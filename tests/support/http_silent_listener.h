#pragma once

// Loopback sockets for transport failures: a listener that takes connections (the kernel
// completes the handshake) but never answers, and a port where nothing listens.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "loopback_socket.h"

namespace sonorix::testing {

class SilentListener {
 public:
  SilentListener() {
    const auto listener = open_loopback_listener(8);
    fd_ = listener.fd;
    port_ = listener.port;
  }
  ~SilentListener() { ::close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback port with no listener: connecting to it is refused.
inline int refused_port() {
  int port = 0;
  {
    SilentListener probe;
    port = probe.port();
  }
  return port;
}

}  // namespace sonorix::testing
