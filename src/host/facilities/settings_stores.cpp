/*
 * Answers key-value operations on named JSON files through a table from operation name to
 * function. handle() checks the operation and the name, finds or creates the shared Store, locks
 * it, loads the file if needed and runs the table entry. Changes stay in memory until "save". One
 * mutex guards the map of stores and each Store has its own for its contents, so file work on one
 * store does not hold up another.
 */
#include "host/facilities/settings_stores.h"

#include <functional>
#include <utility>

#include "host/facilities/facility_args.h"
#include "host/facilities/settings_file.h"
#include "host/facilities/store_file_name.h"
#include "host/facilities/xdg_dirs.h"

namespace sonorix::host {

struct SettingsStores::Store {
  // Guards `loaded` and `members`; held for a whole operation, file access included.
  std::mutex mutex;
  // Stays false after a failed read, so the next operation that needs the members tries again.
  bool loaded = false;
  Json members = Json::object();
};

namespace {

using core::CommandResult;

// One operation on a store whose lock is held. `members` is loaded unless the operation is
// get_store or reload, which look at the file state themselves.
struct OpContext {
  std::string_view op;
  const Json& args;
  const std::string& name;
  const std::filesystem::path& file;
  // This and `members` refer into the Store, so what an operation assigns outlasts the call.
  bool& loaded;
  Json& members;
};

using OpBody = std::function<CommandResult(OpContext&)>;

// Runs `body` only when `key` is present and a text; otherwise the error becomes the operation's
// result.
CommandResult with_key(OpContext& c, const std::function<CommandResult(const std::string&)>& body) {
  auto key = text_arg(c.args, c.op, "key");
  if (!key) return core::command_error(key.error());
  return body(*key);
}

CommandResult reload(OpContext& c) {
  auto members = read_store_file(c.file);
  if (!members) return core::command_error(members.error());
  // Assigned only after a successful read: a failed reload keeps the members in memory, unsaved
  // changes included.
  c.members = std::move(*members);
  c.loaded = true;
  return Json(nullptr);
}

// The comparator std::less<> lets handle() look up a string_view without building a string.
const std::map<std::string, OpBody, std::less<>>& operations() {
  static const std::map<std::string, OpBody, std::less<>> table = {
      {"load", [](OpContext&) -> CommandResult { return Json(nullptr); }},
      {"get_store",
       [](OpContext& c) -> CommandResult { return c.loaded ? Json(c.name) : Json(nullptr); }},
      {"get",
       [](OpContext& c) {
         return with_key(c, [&](const std::string& key) -> CommandResult {
           auto it = c.members.find(key);
           // A key stored as null and a missing key give the same answer here; "has" tells them
           // apart.
           return it == c.members.end() ? Json(nullptr) : *it;
         });
       }},
      {"has",
       [](OpContext& c) {
         return with_key(
             c, [&](const std::string& key) -> CommandResult { return c.members.contains(key); });
       }},
      {"set",
       [](OpContext& c) {
         return with_key(c, [&](const std::string& key) -> CommandResult {
           auto value = required_arg(c.args, c.op, "value");
           if (!value) return core::command_error(value.error());
           c.members[key] = **value;
           return Json(nullptr);
         });
       }},
      {"delete",
       [](OpContext& c) {
         return with_key(
             c, [&](const std::string& key) -> CommandResult { return c.members.erase(key) > 0; });
       }},
      {"keys",
       [](OpContext& c) -> CommandResult {
         Json keys = Json::array();
         for (const auto& [key, value] : c.members.items()) keys.push_back(key);
         return keys;
       }},
      {"values",
       [](OpContext& c) -> CommandResult {
         Json values = Json::array();
         for (const auto& [key, value] : c.members.items()) values.push_back(value);
         return values;
       }},
      {"entries",
       [](OpContext& c) -> CommandResult {
         Json entries = Json::array();
         for (const auto& [key, value] : c.members.items()) {
           entries.push_back(Json::array({key, value}));
         }
         return entries;
       }},
      {"length", [](OpContext& c) -> CommandResult { return c.members.size(); }},
      {"clear",
       [](OpContext& c) -> CommandResult {
         c.members = Json::object();
         return Json(nullptr);
       }},
      {"reset",
       [](OpContext& c) -> CommandResult {
         c.members = Json::object();
         return Json(nullptr);
       }},
      {"reload", reload},
      {"save",
       [](OpContext& c) -> CommandResult {
         auto written = write_store_file(c.file, c.members);
         if (!written) return core::command_error(written.error());
         return Json(nullptr);
       }},
  };
  return table;
}

// True for "load", whose own table entry does nothing: handle() has read the file before running
// it. get_store must not cause a read, and reload does its own, which would otherwise happen twice
// on first use.
bool needs_loaded_members(std::string_view op) { return op != "get_store" && op != "reload"; }

}  // namespace

SettingsStores::SettingsStores(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

// Defined here because unique_ptr needs the complete Store, which the header only declares.
SettingsStores::~SettingsStores() = default;

std::filesystem::path SettingsStores::default_data_dir() {
  return user_data_home() / "com.sonorix.app";
}

// The reference stays valid after the lock is released: each Store is on the heap and no entry is
// removed from the map.
SettingsStores::Store& SettingsStores::store_named(const std::string& name) {
  std::lock_guard lock(stores_mutex_);
  auto& store = stores_[name];
  if (!store) store = std::make_unique<Store>();
  return *store;
}

CommandResult SettingsStores::handle(std::string_view op, const Json& args) {
  auto body = operations().find(op);
  if (body == operations().end()) {
    return core::command_error("Unknown settings store operation: " + std::string(op));
  }
  auto name = text_arg(args, op, "path");
  if (!name) return core::command_error(name.error());
  // Checked before the path is joined, because an absolute right-hand side would replace
  // data_dir_.
  if (!is_plain_file_name(*name)) {
    return core::command_error("Invalid store path: only a plain file name is allowed");
  }

  Store& store = store_named(*name);
  std::lock_guard lock(store.mutex);
  const auto file = data_dir_ / *name;
  OpContext context{op, args, *name, file, store.loaded, store.members};
  if (!store.loaded && needs_loaded_members(op)) {
    if (auto loaded = reload(context); !loaded) return loaded;
  }
  return body->second(context);
}

}  // namespace sonorix::host
