/*
 * Opens a TCP listener and hands back its descriptor and port together; the caller then owns the
 * descriptor and must close it.
 */
#pragma once

// A listening TCP socket on 127.0.0.1 with a port the kernel picks, for test servers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace sonorix::testing {

struct LoopbackSocket {
  int fd;
  int port;
};

inline LoopbackSocket open_loopback_listener(int backlog) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // sin_port is still zero at bind, so the kernel picks a free port; getsockname then writes that
  // port into address, in network byte order.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot open a loopback listener");
  }
  return {fd, ntohs(address.sin_port)};
}

}  // namespace sonorix::testing
