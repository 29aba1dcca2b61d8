#pragma once

#include <functional>
#include <string>

#include "core/arg_decoder.h"
#include "core/command_catalog.h"
#include "core/task_runner.h"

namespace sonorix::core {

struct CommandRequest {
  std::string name;
  CommandPayload payload;
};

// Receives the one reply of a request; for task commands it is called on a worker thread.
using ReplyFn = std::function<void(CommandResult)>;

// The application's only command handler: finds the command, decodes its arguments and runs
// its body on the right thread.
class Dispatcher {
 public:
  Dispatcher(const CommandCatalog& catalog, CommandContext context, TaskRunner& tasks)
      : catalog_(catalog), context_(context), tasks_(tasks) {}

  // Called on the main thread. Interface commands reply before this returns.
  void dispatch(CommandRequest request, platform::NativeWindow* window, ReplyFn reply);

 private:
  const CommandCatalog& catalog_;
  CommandContext context_;
  TaskRunner& tasks_;
};

}  // namespace sonorix::core
