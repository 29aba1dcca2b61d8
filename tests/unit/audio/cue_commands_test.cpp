/*
 * Runs the play_cue command from JSON arguments to the cue output and compares both its answer and
 * what was played. Each table row goes through argument decoding first and then the bound handler,
 * which plays into a recording output shared with the test.
 */
#include "audio/cue_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/arg_decoder.h"

namespace sonorix::audio {
namespace {

using platform::Cue;
using ::testing::ElementsAreArray;

// Remembers every cue it was asked to play.
class RecordingCueOutput final : public platform::CueOutput {
 public:
  void play(Cue cue, double volume) override { played.emplace_back(cue, volume); }
  std::vector<std::pair<Cue, double>> played;
};

struct CueCase {
  Json args;
  core::CommandResult result;
  std::vector<std::pair<Cue, double>> played;
};

class PlayCue : public ::testing::TestWithParam<CueCase> {};

// Decoding must succeed for each row, so the unknown cue "beep" is refused by the handler and not
// by the decoder. A volume of 1.7 is played as 1.0, while 0 and -0.2 play nothing and still
// succeed with null.
TEST_P(PlayCue, PlaysTheNamedCueAtTheVolumeHeldToOneAndNothingWhenSilent) {
  core::CommandCatalog catalog;
  auto output = std::make_shared<RecordingCueOutput>();
  bind_cue_commands(catalog, output);
  const core::CommandSpec* spec = catalog.find("play_cue");
  ASSERT_NE(spec, nullptr);
  auto args = core::decode_args(*spec, GetParam().args);
  ASSERT_TRUE(args.has_value()) << args.error();
  core::CommandContext context;
  EXPECT_EQ(spec->handler(*args, context), GetParam().result);
  EXPECT_THAT(output->played, ElementsAreArray(GetParam().played));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayCue,
    ::testing::Values(
        CueCase{{{"cue", "start"}, {"volume", 0.5}}, Json(), {{Cue::Start, 0.5}}},
        CueCase{{{"cue", "stop"}, {"volume", 1}}, Json(), {{Cue::Stop, 1.0}}},
        CueCase{{{"cue", "stop"}, {"volume", 1.7}}, Json(), {{Cue::Stop, 1.0}}},
        CueCase{{{"cue", "start"}, {"volume", 0}}, Json(), {}},
        CueCase{{{"cue", "start"}, {"volume", -0.2}}, Json(), {}},
        CueCase{{{"cue", "beep"}, {"volume", 0.5}}, core::command_error("No such cue: beep"), {}}));

}  // namespace
}  // namespace sonorix::audio
