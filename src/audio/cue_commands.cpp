/*
 * Turns "play_cue" into a call on the cue output, which the bound handler keeps alive through its
 * shared pointer.
 */
#include "audio/cue_commands.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace sonorix::audio {
namespace {

std::optional<platform::Cue> cue_named(std::string_view name) {
  if (name == "start") return platform::Cue::Start;
  if (name == "stop") return platform::Cue::Stop;
  return std::nullopt;
}

}  // namespace

void bind_cue_commands(core::CommandCatalog& catalog) {
  bind_cue_commands(catalog, platform::make_cue_output());
}

void bind_cue_commands(core::CommandCatalog& catalog, std::shared_ptr<platform::CueOutput> output) {
  catalog.bind(
      "play_cue",
      [output](const core::CommandArgs& args, core::CommandContext&) -> core::CommandResult {
        auto cue = cue_named(args.text("cue"));
        if (!cue) return core::command_error("No such cue: " + args.text("cue"));
        // Only the upper end is capped here: 1.7 becomes 1.0, while 0 and -0.2 pass unchanged and
        // are held back by the test below, and the command still succeeds.
        double volume = std::min(args.number("volume"), 1.0);
        if (volume > 0) output->play(*cue, volume);
        return Json();
      });
}

}  // namespace sonorix::audio
