// The key commands against the real Secret Service of the headless desktop (gnome-keyring), and
// against private buses where the service is missing, locked or stuck.
#include <gtest/gtest.h>

#include "core/arg_decoder.h"
#include "core/command_catalog.h"
#include "secrets/secrets_commands.h"
#include "subprocess.h"

namespace sonorix::secrets {
namespace {

const std::string kFakeKey = "sk-test-FAKE-0000";

// Reaches the keys in three ways: through the command catalog in this process, through the probe
// in a new process, and through secret-tool, which shares no code with the commands under test.
class KeyStoreTest : public ::testing::Test {
 protected:
  KeyStoreTest() {
    bind_secrets_commands(catalog_);
    // The tests work on the one keyring of the session, so each starts by clearing the entries
    // that earlier tests or an aborted run may have left.
    for (const char* user : {"groq_api_key", "openai_api_key", "custom_api_key"})
      testing::run({"secret-tool", "clear", "service", "sonorix", "username", user});
  }

  // Takes the same way as the probe: find, decode, run the handler. The name has to be in the
  // catalog and the arguments have to fit it, as neither is checked here.
  core::CommandResult call(const std::string& name, Json args = Json::object()) {
    const auto* command = catalog_.find(name);
    auto decoded = core::decode_args(*command, args);
    core::CommandContext context;
    return command->handler(*decoded, context);
  }

  // The command in a new process, as after a restart of the application; `mode` names a private
  // bus of the private-keyring script.
  static core::CommandResult call_in_new_process(const std::string& name,
                                                 Json args = Json::object(),
                                                 const std::string& mode = "") {
    std::vector<std::string> argv = {KEY_STORE_PROBE, name, args.dump()};
    // The script goes in front and receives the probe's command line as its remaining arguments:
    // script, "locked", probe, "delete_api_key", "{}".
    if (!mode.empty()) argv.insert(argv.begin(), {PRIVATE_KEYRING, mode});
    const auto output = testing::run(argv);
    // With exceptions turned off, output that is not JSON becomes a discarded value that contains
    // neither key, and ends in the last return.
    const Json reply = Json::parse(output, nullptr, false);
    // Tests for the key, not its value: {"result": null} is a success that holds null, as for a
    // missing entry.
    if (reply.contains("result")) return reply["result"];
    if (reply.contains("error")) return core::command_error(reply["error"].get<std::string>());
    return core::command_error("probe gave no reply");
  }

  static std::string stored_secret(const std::string& user) {
    return testing::run({"secret-tool", "lookup", "service", "sonorix", "username", user});
  }

  core::CommandCatalog catalog_;
};

// Compares without printing: the values are keys.
#define EXPECT_KEY_EQ(actual, expected) EXPECT_TRUE((actual) == (expected)) << "key differs"

TEST_F(KeyStoreTest, ProviderKeysSurviveARestartExactlyAsGiven) {
  for (std::string provider : {"groq", "openai", "custom"}) {
    // The spaces around the key and the final tab would reveal trimming anywhere on the way. The
    // provider name makes the three keys differ, so mixed-up entries show as well.
    const std::string key = "  " + kFakeKey + " " + provider + " \t";
    EXPECT_EQ(call("set_provider_api_key", {{"name", provider}, {"key", key}}), Json(nullptr));

    EXPECT_KEY_EQ(call("get_provider_api_key", {{"name", provider}}), Json(key));
    EXPECT_KEY_EQ(call_in_new_process("get_provider_api_key", {{"name", provider}}), Json(key));
    EXPECT_KEY_EQ(stored_secret(provider + "_api_key"), key);
  }
}

// Relies on the constructor having cleared the entries. The command without a provider reads the
// openai one.
TEST_F(KeyStoreTest, MissingKeysReadAsNull) {
  EXPECT_EQ(call("get_provider_api_key", {{"name", "groq"}}), Json(nullptr));
  EXPECT_EQ(call("get_api_key"), Json(nullptr));
}

TEST_F(KeyStoreTest, SingleKeyIsTheOpenAiEntry) {
  EXPECT_EQ(call("set_api_key", {{"key", kFakeKey}}), Json(nullptr));
  EXPECT_KEY_EQ(call("get_provider_api_key", {{"name", "openai"}}), Json(kFakeKey));
  EXPECT_KEY_EQ(call("get_api_key"), Json(kFakeKey));

  EXPECT_EQ(call("delete_api_key"), Json(nullptr));
  EXPECT_EQ(call("get_provider_api_key", {{"name", "openai"}}), Json(nullptr));
  // The second delete finds nothing and says so, unlike storing an empty key, which succeeds
  // without an entry.
  EXPECT_EQ(call("delete_api_key"),
            core::command_error("No matching entry found in secure storage"));
}

TEST_F(KeyStoreTest, EmptyProviderKeyRemovesTheEntry) {
  // Nothing is stored yet at this point: removing a missing entry this way is no error.
  EXPECT_EQ(call("set_provider_api_key", {{"name", "groq"}, {"key", ""}}), Json(nullptr));
  EXPECT_EQ(call("set_provider_api_key", {{"name", "groq"}, {"key", kFakeKey}}), Json(nullptr));
  EXPECT_EQ(call("set_provider_api_key", {{"name", "groq"}, {"key", ""}}), Json(nullptr));
  EXPECT_EQ(call("get_provider_api_key", {{"name", "groq"}}), Json(nullptr));
  EXPECT_EQ(stored_secret("groq_api_key"), "");
}

// One command run on a private bus whose Secret Service is in the state `mode` names. `expected`
// holds either the value to be returned or the error text.
struct TroubleCase {
  std::string mode;
  std::string command;
  Json args;
  core::CommandResult expected;  // an empty error text: any error
};

// Names the case only: its arguments hold a key.
void PrintTo(const TroubleCase& c, std::ostream* out) { *out << c.mode << " " << c.command; }

// The inherited constructor still clears the session's own keyring before each case, while the
// command itself runs on the private bus.
class KeyStoreTroubleTest : public KeyStoreTest,
                            public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(KeyStoreTroubleTest, AnswersWithoutHanging) {
  const auto& c = GetParam();
  auto result = call_in_new_process(c.command, c.args, c.mode);

  if (c.expected) {
    // The macro prints neither side, as a returned value may be a key.
    EXPECT_KEY_EQ(result, c.expected);
  } else {
    // Has to stop the test here: error() may not be called on a result that holds a value.
    ASSERT_FALSE(result.has_value());
    if (!c.expected.error().empty()) {
      EXPECT_EQ(result.error(), c.expected.error());
    }
    EXPECT_FALSE(result.error().empty());
    // Checked in every error case, but it tells something only where the arguments carry the key,
    // as when storing one.
    EXPECT_EQ(result.error().find(kFakeKey), std::string::npos) << "an error text shows the key";
  }
}

const std::string kNoService =
    "The name org.freedesktop.secrets was not provided by any .service files";
// The limit is part of the text, so changing the time the commands wait means changing this line
// too.
const std::string kNoAnswer = "The Secret Service did not answer within 2 seconds";

// Three states: "absent" has no service on the bus, "locked" has one whose keyring is closed, and
// "stuck" has one that does not reply in time.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyStoreTroubleTest,
    ::testing::Values(
        TroubleCase{
            "absent", "get_provider_api_key", {{"name", "groq"}}, core::command_error(kNoService)},
        TroubleCase{"absent", "set_api_key", {{"key", kFakeKey}}, core::command_error(kNoService)},
        TroubleCase{"absent", "delete_api_key", Json::object(), core::command_error(kNoService)},
        // A locked keyring hides its items: reading finds nothing, writing fails.
        TroubleCase{"locked", "get_provider_api_key", {{"name", "groq"}}, Json(nullptr)},
        TroubleCase{"locked",
                    "set_provider_api_key",
                    {{"name", "groq"}, {"key", kFakeKey}},
                    core::command_error("")},
        // Removing from a locked keyring is not mistaken for "no entry".
        TroubleCase{"locked", "delete_api_key", Json::object(),
                    core::command_error("The keyring that holds this entry is locked")},
        TroubleCase{
            "stuck", "get_provider_api_key", {{"name", "groq"}}, core::command_error(kNoAnswer)},
        TroubleCase{"stuck",
                    "set_provider_api_key",
                    {{"name", "groq"}, {"key", kFakeKey}},
                    core::command_error(kNoAnswer)}),
    [](const auto& info) {
      // Gives names such as "absent_set_api_key". GoogleTest wants them unique and made of
      // letters, digits and underscores, so a second case with the same mode and command needs
      // something more in its name.
      std::string name = info.param.mode + "_" + info.param.command;
      return name;
    });

}  // namespace
}  // namespace sonorix::secrets
