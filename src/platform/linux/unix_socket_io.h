#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace sonorix::platform {

// Sends all of `bytes` on a connected socket, without SIGPIPE when the peer is gone. False when
// the socket failed first.
bool send_all(int fd, std::string_view bytes);

// The same for pieces sent one after the other, gathered into as few writes as the socket takes.
bool send_all(int fd, const std::vector<std::string_view>& pieces);

// Reads exactly `size` bytes; false at the end of the stream or when the socket fails first.
bool receive_exact(int fd, char* out, std::size_t size);

// Tells the peer that nothing more will be sent; reading goes on.
void end_sending(int fd);

void close_socket(int fd);

}  // namespace sonorix::platform
