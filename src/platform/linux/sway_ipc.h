#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sonorix::platform::sway {

// Runs one sway command (as `swaymsg` would) over the IPC socket that SWAYSOCK names and waits
// for sway's answer. Fails with a readable reason when sway cannot be reached or refuses it.
std::expected<void, std::string> run_command(std::string_view command);

// Called on the main thread with the command of every key binding sway runs.
using BindingHandler = std::function<void(std::string_view command)>;

// A subscription to sway's binding events: sway reports each binding it runs, `nop` ones
// included, over a connection of its own. The events are read on the main thread's loop for as
// long as the subscription lives.
class BindingEvents {
 public:
  virtual ~BindingEvents() = default;
};

// Subscribes; fails with a readable reason when sway cannot be reached or refuses. Main thread.
std::expected<std::unique_ptr<BindingEvents>, std::string> subscribe_to_bindings(
    BindingHandler handler);

}  // namespace sonorix::platform::sway
