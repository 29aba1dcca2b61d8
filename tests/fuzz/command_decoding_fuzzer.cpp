// From the page's raw message text to a dispatched call: the message as the bridge reads it
// ({cmd, args} or {cmd, bytes}), then the dispatcher, which finds the command and decodes its
// arguments. Every command is bound to a body that reads each argument by its declared type,
// so a value of the wrong type that got through the decoder aborts here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/command_catalog.h"
#include "core/dispatcher.h"
#include "core/json.h"
#include "core/task_runner.h"
#include "fuzz_check.h"

namespace sonorix::core {
namespace {

class InlineTasks : public TaskRunner {
 public:
  void post(std::function<void()> work) override { work(); }
};

CommandResult read_every_argument(const CommandSpec& spec, const CommandArgs& args) {
  std::size_t length = 0;
  for (const ArgSpec& arg : spec.args) {
    switch (arg.type) {
      case ArgType::Text:
        length += args.text(arg.key).size();
        break;
      case ArgType::TextOrNull:
        length += args.optional_text(arg.key).value_or("").size();
        break;
      case ArgType::Boolean:
        length += args.boolean(arg.key) ? 1 : 0;
        break;
      case ArgType::SmallCount:
        length += args.small_count(arg.key).value_or(0);
        break;
      case ArgType::Number:
        length += args.number(arg.key) > 0 ? 1 : 0;
        break;
    }
  }
  return Json(length);
}

CommandCatalog& every_command_bound() {
  static CommandCatalog catalog = [] {
    const CommandCatalog table;
    CommandCatalog bound;
    for (const CommandSpec& spec : table.all()) {
      bound.bind(spec.name, [spec](const CommandArgs& args, CommandContext&) {
        return read_every_argument(spec, args);
      });
    }
    return bound;
  }();
  return catalog;
}

// What the bridge makes of one message: the command name and the payload.
CommandRequest read_message(const Json& message) {
  CommandRequest request;
  if (auto cmd = message.find("cmd"); cmd != message.end() && cmd->is_string())
    request.name = cmd->get<std::string>();
  if (message.contains("bytes")) {
    request.payload = BytesPayload{};
  } else if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    request.payload = *args;
  } else {
    request.payload = Json::object();
  }
  return request;
}

}  // namespace
}  // namespace sonorix::core

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sonorix;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded() || !message.is_object()) return 0;

  static core::InlineTasks tasks;
  core::Dispatcher dispatcher(core::every_command_bound(), {}, tasks);
  core::CommandRequest request = core::read_message(message);
  const std::string name = request.name;
  int replies = 0;
  dispatcher.dispatch(std::move(request), nullptr, [&](core::CommandResult result) {
    ++replies;
    // Only argument errors and unknown commands may fail; a body that ran answers a count.
    if (result)
      FUZZ_CHECK(result->is_number_unsigned());
    else
      FUZZ_CHECK(!result.error().empty());
    // A body that threw (say, an argument of the wrong type) answers "<name> failed: ...".
    if (!result) FUZZ_CHECK(!result.error().starts_with(name + " failed: "));
  });
  FUZZ_CHECK(replies == 1);
  return 0;
}
