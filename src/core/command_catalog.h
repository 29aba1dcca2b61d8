#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_args.h"
#include "core/command_result.h"
#include "core/event_sink.h"
#include "core/managed_state.h"

namespace sonorix::platform {
class NativeWindow;
}

namespace sonorix::core {

enum class ArgType { Text, TextOrNull, Boolean, SmallCount, Number };

struct ArgSpec {
  std::string key;
  ArgType type;
};

// Interface commands run on the main thread and reply before the next one starts; task
// commands run on the task pool and reply when they end.
enum class CommandThread { Interface, Task };

// What the bridge hands a command body besides its arguments.
struct CommandContext {
  EventSink* events = nullptr;
  const ManagedState* state = nullptr;
  platform::NativeWindow* window = nullptr;  // the calling window; null when it is gone
};

using CommandHandler = std::function<CommandResult(const CommandArgs&, CommandContext&)>;

struct CommandSpec {
  std::string name;
  std::vector<ArgSpec> args;
  CommandThread thread;
  CommandHandler handler;  // empty until the module that owns the command binds it
};

// The fixed table of the core's commands. Modules bind their bodies at start-up; a command
// without a body is not callable and reads as unknown.
class CommandCatalog {
 public:
  CommandCatalog();

  // Throws std::logic_error for a name outside the table or a second binding.
  void bind(std::string_view name, CommandHandler handler);

  // The command, if it is in the table and has a body.
  const CommandSpec* find(std::string_view name) const;

  const std::vector<CommandSpec>& all() const { return commands_; }

 private:
  std::vector<CommandSpec> commands_;
};

}  // namespace sonorix::core
