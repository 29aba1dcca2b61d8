// Runs one key command in a process of its own, as a fresh start of the application would, and
// prints {"result": ...} or {"error": "..."} on one line.
//
//   key_store_probe COMMAND ARGS_JSON
#include <iostream>

#include "core/arg_decoder.h"
#include "core/command_catalog.h"
#include "secrets/secrets_commands.h"

int main(int argc, char** argv) {
  using namespace sonorix;
  if (argc != 3) {
    std::cerr << "usage: key_store_probe COMMAND ARGS_JSON\n";
    return 2;
  }
  core::CommandCatalog catalog;
  secrets::bind_secrets_commands(catalog);
  const auto* command = catalog.find(argv[1]);
  if (command == nullptr) return 2;
  auto args = core::decode_args(*command, Json::parse(argv[2]));
  if (!args) return 2;
  core::CommandContext context;
  auto result = command->handler(*args, context);
  const Json out = result ? Json{{"result", *result}} : Json{{"error", result.error()}};
  std::cout << out.dump() << '\n';
  return 0;
}
