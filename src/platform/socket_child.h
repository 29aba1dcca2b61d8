#pragma once

#include <expected>
#include <string>
#include <vector>

namespace sonorix::platform {

// A helper program of the application's, its standard input a stream socket to us.
struct SocketChild {
  int pid = -1;
  int socket = -1;  // our end, closed on exec in other programs
};

// Starts `program` with `arguments` and the application's environment; its standard output
// and error are ours. Says why when it cannot.
std::expected<SocketChild, std::string> start_socket_child(
    const std::string& program, const std::vector<std::string>& arguments);

// Ends the child at once (SIGKILL).
void kill_child(int pid);

// Waits for the child to end and frees its entry in the system's process table.
void wait_for_child(int pid);

// In a helper started by start_socket_child: closes every other descriptor it inherited and
// returns its socket to the application.
int socket_to_application();

// The path of `name` in the folder of the running program.
std::string program_beside_self(const std::string& name);

}  // namespace sonorix::platform
