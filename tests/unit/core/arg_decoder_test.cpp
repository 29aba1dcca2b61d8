/*
 * Checks how decode_args turns the arguments of a command into typed values or into an exact error
 * text. A test looks up the command's spec by name in a fresh catalog, decodes a payload against
 * it, and then compares the error or reads the values through the typed accessors. The specs come
 * from the catalog itself, so a renamed key or a changed type there shows up here as a failing
 * text.
 */
#include "core/arg_decoder.h"

#include <gtest/gtest.h>

#include "core/command_catalog.h"

namespace sonorix::core {
namespace {

// Returns a copy of the spec, because the catalog it was found in is destroyed when this function
// returns. A misspelt command name throws, so the test fails at the lookup and not later with a
// confusing decode error.
CommandSpec spec_of(const std::string& name) {
  CommandCatalog catalog;
  for (const auto& command : catalog.all())
    if (command.name == name) return command;
  throw std::logic_error("missing " + name);
}

// The error is compared as a whole, so a row fixes the key named, the command named and the
// wording of the cause.
struct BadArgsCase {
  std::string command;
  Json args;
  std::string error;
};

class BadArgs : public ::testing::TestWithParam<BadArgsCase> {};

TEST_P(BadArgs, RejectsWithTheBridgeText) {
  const auto& param = GetParam();
  auto decoded = decode_args(spec_of(param.command), param.args);
  // Stops the test on an unexpected success, since reading error() from a result that holds a
  // value is undefined.
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error(), param.error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadArgs,
    ::testing::Values(
        BadArgsCase{"set_overlay_topmost", Json::object(),
                    "invalid args `topmost` for command `set_overlay_topmost`: command "
                    "set_overlay_topmost missing required key topmost"},
        BadArgsCase{"set_overlay_topmost",
                    {{"topmost", "yes"}},
                    "invalid args `topmost` for command `set_overlay_topmost`: invalid type: "
                    "string \"yes\", expected a boolean"},
        BadArgsCase{"set_overlay_topmost",
                    {{"topmost", nullptr}},
                    "invalid args `topmost` for command `set_overlay_topmost`: invalid type: "
                    "null, expected a boolean"},
        BadArgsCase{"greet",
                    {{"name", 5}},
                    "invalid args `name` for command `greet`: invalid type: integer `5`, "
                    "expected a string"},
        BadArgsCase{"start_recording",
                    {{"deviceId", Json::array()}},
                    "invalid args `deviceId` for command `start_recording`: invalid type: "
                    "sequence, expected a string"},
        BadArgsCase{"polish_text",
                    {{"text", "t"}, {"apiKey", "k"}, {"intensity", 300}},
                    "invalid args `intensity` for command `polish_text`: invalid value: integer "
                    "`300`, expected u8"},
        BadArgsCase{"polish_text",
                    {{"text", "t"}, {"apiKey", "k"}, {"intensity", -1}},
                    "invalid args `intensity` for command `polish_text`: invalid value: integer "
                    "`-1`, expected u8"},
        BadArgsCase{"polish_text",
                    {{"text", "t"}, {"apiKey", "k"}, {"intensity", 50.5}},
                    "invalid args `intensity` for command `polish_text`: invalid type: floating "
                    "point `50.5`, expected u8"},
        BadArgsCase{"play_cue",
                    {{"cue", "start"}},
                    "invalid args `volume` for command `play_cue`: command play_cue missing "
                    "required key volume"},
        BadArgsCase{"play_cue",
                    {{"cue", "start"}, {"volume", "0.5"}},
                    "invalid args `volume` for command `play_cue`: invalid type: string \"0.5\", "
                    "expected f64"},
        // The first failing argument in schema order wins.
        BadArgsCase{"polish_text",
                    {{"apiKey", 1}},
                    "invalid args `text` for command `polish_text`: command polish_text missing "
                    "required key text"}));

TEST(ArgDecoder, BytesPayloadNamesTheFirstKey) {
  // A bytes payload has no keys at all, so decoding fails at the first argument of the schema,
  // `name`, and does not go on to report `key`.
  auto decoded = decode_args(spec_of("set_provider_api_key"), BytesPayload{});
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error(),
            "invalid args `name` for command `set_provider_api_key`: command set_provider_api_key "
            "expected a value for key name but the IPC call used a bytes payload");
  // The same payload is accepted here, so bytes are not refused outright; the error above comes
  // from looking up a key in them.
  EXPECT_TRUE(decode_args(spec_of("stop_recording"), BytesPayload{}).has_value());
}

TEST(ArgDecoder, OptionalArgumentsReadAsEmptyWhenMissingOrNull) {
  auto missing = decode_args(spec_of("start_recording"), Json::object());
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->optional_text("deviceId").has_value());

  // One payload covers several rules: `language` is null and `provider` is absent, and both read
  // as empty; 255 is the highest value a u8 holds; and the key `unused`, which is read by nobody,
  // does not make decoding fail.
  auto polish = decode_args(spec_of("polish_text"), Json{{"text", "t"},
                                                         {"apiKey", "k"},
                                                         {"language", nullptr},
                                                         {"preset", "casual"},
                                                         {"intensity", 255},
                                                         {"unused", true}});
  ASSERT_TRUE(polish.has_value());
  EXPECT_EQ(polish->text("text"), "t");
  EXPECT_FALSE(polish->optional_text("language").has_value());
  EXPECT_FALSE(polish->optional_text("provider").has_value());
  EXPECT_EQ(polish->optional_text("preset"), "casual");
  EXPECT_EQ(polish->small_count("intensity"), 255);

  auto cue = decode_args(spec_of("play_cue"), Json{{"cue", "stop"}, {"volume", 1}});
  ASSERT_TRUE(cue.has_value());
  EXPECT_EQ(cue->number("volume"), 1.0);  // a whole number is a number too

  // Leaving out `intensity` is allowed, and the accessor then gives no value instead of 0, so a
  // body can tell "not given" from "zero".
  auto no_intensity = decode_args(spec_of("polish_text"), Json{{"text", ""}, {"apiKey", ""}});
  ASSERT_TRUE(no_intensity.has_value());
  EXPECT_FALSE(no_intensity->small_count("intensity").has_value());
}

}  // namespace
}  // namespace sonorix::core
