/*
 * Connects the audio command names to the recorder and the microphone test. The handlers that open
 * or list devices share one LazyAudioInput, which lives as long as a handler holds it. The stop
 * and take commands work on the state records alone and never create the input. Each handler gets
 * its state and event sink from the context of the call.
 */
#include "audio/audio_commands.h"

#include <mutex>

#include "audio/audio_state.h"
#include "audio/event_emit.h"
#include "audio/mic_test.h"
#include "audio/recorder.h"
#include "core/event_names.h"

namespace sonorix::audio {
namespace {

// The facility, made on first use and kept for the rest of the run. The page hears of a lost
// sound server through the events of the command that made it.
class LazyAudioInput {
 public:
  explicit LazyAudioInput(AudioInputFactory make) : make_(std::move(make)) {}

  platform::AudioInput& get(core::EventSink* events) {
    // If make_ throws, the flag stays unset and the next command tries again. Only the first
    // caller's `events` is captured, as a bare pointer, so that sink must outlive the input's
    // callbacks.
    std::call_once(made_, [this, events] {
      input_ = make_();
      input_->on_server_lost(
          [events] { emit_quietly(events, core::events::kSoundServerLost, Json()); });
    });
    return *input_;
  }

 private:
  AudioInputFactory make_;
  std::once_flag made_;
  std::unique_ptr<platform::AudioInput> input_;
};

}  // namespace

void bind_audio_commands(core::CommandCatalog& catalog, RecordingHooks hooks) {
  bind_audio_commands(
      catalog, [] { return platform::make_audio_input(); }, std::move(hooks));
}

void bind_audio_commands(core::CommandCatalog& catalog, AudioInputFactory make_input,
                         RecordingHooks hooks) {
  auto input = std::make_shared<LazyAudioInput>(std::move(make_input));
  using core::CommandArgs, core::CommandContext, core::CommandResult;

  catalog.bind("start_recording",
               [input, started = hooks.started](const CommandArgs& args,
                                                CommandContext& ctx) -> CommandResult {
                 CommandResult result =
                     start_recording(input->get(ctx.events), ctx.state->get<AppAudioState>(),
                                     ctx.events, args.optional_text("deviceId"));
                 // start_recording also succeeds when a recording already runs, so `started` can
                 // be called twice with no stop between; the hook has to bear that.
                 if (result && started) started();
                 return result;
               });
  catalog.bind("stop_recording",
               [stopped = hooks.stopped](const CommandArgs&, CommandContext& ctx) -> CommandResult {
                 CommandResult result = stop_recording(ctx.state->get<AppAudioState>());
                 // Called also when the stop returned an error or nothing was recording, so that
                 // whatever `started` set going does not stay on after a failed stop.
                 if (stopped) stopped();
                 return result;
               });
  catalog.bind("keep_take", [](const CommandArgs&, CommandContext& ctx) -> CommandResult {
    return keep_take(ctx.state->get<AppAudioState>());
  });
  catalog.bind("discard_take", [](const CommandArgs& args, CommandContext& ctx) -> CommandResult {
    // The take id arrives as the decimal text that keep_take returned; discard_take parses it.
    return discard_take(ctx.state->get<AppAudioState>(), args.text("take"));
  });
  catalog.bind("start_mic_test",
               [input](const CommandArgs& args, CommandContext& ctx) -> CommandResult {
                 return start_mic_test(input->get(ctx.events), ctx.state->get<MicTestState>(),
                                       ctx.events, args.optional_text("deviceId"));
               });
  catalog.bind("stop_mic_test", [](const CommandArgs&, CommandContext& ctx) -> CommandResult {
    return stop_mic_test(ctx.state->get<MicTestState>());
  });
  catalog.bind("get_audio_devices",
               [input](const CommandArgs&, CommandContext& ctx) -> CommandResult {
                 return get_audio_devices(input->get(ctx.events));
               });
}

}  // namespace sonorix::audio
