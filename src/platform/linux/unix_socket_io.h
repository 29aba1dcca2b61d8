#pragma once

#include <string_view>

namespace sonorix::platform {

// Sends all of `bytes` on a connected socket, without SIGPIPE when the peer is gone. False when
// the socket failed first.
bool send_all(int fd, std::string_view bytes);

}  // namespace sonorix::platform
