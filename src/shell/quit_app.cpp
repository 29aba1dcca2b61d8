/*
 * Asks the host to exit, or exits directly when request_exit is empty.
 */
#include "shell/quit_app.h"

#include <cstdlib>

namespace sonorix::shell {

void quit_app(const std::function<void(int)>& request_exit) {
  if (request_exit) {
    request_exit(0);
  } else {
    std::exit(0);
  }
}

}  // namespace sonorix::shell
