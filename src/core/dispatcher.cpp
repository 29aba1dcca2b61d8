/*
 * Takes one request from lookup to reply. dispatch finds the command, then runs it at once or as a
 * posted task; both paths go through run_body, which times the call and logs a failure, and
 * run_checked_body, which decodes the arguments and calls the handler. An unknown name is logged
 * and answered with an error.
 */
#include "core/dispatcher.h"

#include <chrono>
#include <exception>

#include "core/command_log.h"
#include "logging/log.h"

namespace sonorix::core {
namespace {

CommandResult run_checked_body(const CommandSpec& command, const CommandPayload& payload,
                               CommandContext context) {
  auto args = decode_args(command, payload);
  if (!args) return command_error(args.error());
  // An exception derived from std::exception becomes an error result, so the request still gets
  // its reply.
  try {
    return command.handler(*args, context);
  } catch (const std::exception& error) {
    return command_error(command.name + " failed: " + error.what());
  }
}

// Runs the body; a failure is logged with its cause, so the log has every error the page sees.
CommandResult run_body(const CommandSpec& command, const CommandPayload& payload,
                       CommandContext context) {
  const auto started = std::chrono::steady_clock::now();
  CommandResult result = run_checked_body(command, payload, context);
  if (!result) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    logging::error(command_failure_line(command.name, payload, result.error(), elapsed));
  }
  return result;
}

}  // namespace

void Dispatcher::dispatch(CommandRequest request, platform::NativeWindow* window, ReplyFn reply) {
  const CommandSpec* command = catalog_.find(request.name);
  if (command == nullptr) {
    logging::error("Command " + request.name + " not found");
    reply(command_error("Command " + request.name + " not found"));
    return;
  }
  // A copy per request, so the window set here doesn't carry over into context_ or another call.
  CommandContext context = context_;
  context.window = window;
  if (command->thread == CommandThread::Interface) {
    reply(run_body(*command, request.payload, context));
    return;
  }
  context.window = nullptr;  // windows belong to the main thread
  // The task may run after dispatch has returned, so it owns the payload and the reply; command
  // stays a pointer into the catalog, which must outlive the task.
  tasks_.post([command, payload = std::move(request.payload), context, reply = std::move(reply)] {
    reply(run_body(*command, payload, context));
  });
}

}  // namespace sonorix::core
