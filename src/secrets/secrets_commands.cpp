/*
 * Connects command names to the key functions. Each handler opens a store when it runs, works out
 * the entry's user name and passes on the result.
 */
#include "secrets/secrets_commands.h"

#include "secrets/key_commands.h"

namespace sonorix::secrets {

void bind_secrets_commands(core::CommandCatalog& catalog, StoreFactory open_store) {
  using core::CommandArgs;
  using core::CommandContext;
  using core::CommandResult;
  // This is "openai_api_key", the same user name the provider commands build for the name
  // "openai", so both groups reach the same entry.
  const std::string single_user = user_name_for(kSingleKeyProvider);

  catalog.bind("get_provider_api_key",
               [open_store](const CommandArgs& args, CommandContext&) -> CommandResult {
                 // The store and the user name are temporaries that live until the full expression
                 // ends, so they outlast the call that borrows them.
                 return read_key(*open_store(), user_name_for(args.text("name")));
               });
  catalog.bind("set_provider_api_key",
               [open_store](const CommandArgs& args, CommandContext&) -> CommandResult {
                 return store_or_remove_key(*open_store(), user_name_for(args.text("name")),
                                            args.text("key"));
               });
  catalog.bind("get_api_key",
               [open_store, single_user](const CommandArgs&, CommandContext&) -> CommandResult {
                 return read_key(*open_store(), single_user);
               });
  catalog.bind(
      "set_api_key",
      [open_store, single_user](const CommandArgs& args, CommandContext&) -> CommandResult {
        // An empty key is stored here, whereas set_provider_api_key removes the entry.
        return store_key(*open_store(), single_user, args.text("key"));
      });
  catalog.bind("delete_api_key",
               [open_store, single_user](const CommandArgs&, CommandContext&) -> CommandResult {
                 return remove_key(*open_store(), single_user);
               });
}

void bind_secrets_commands(core::CommandCatalog& catalog) {
  // Passes the function itself, so no store is opened while binding.
  bind_secrets_commands(catalog, platform::make_credential_store);
}

}  // namespace sonorix::secrets
