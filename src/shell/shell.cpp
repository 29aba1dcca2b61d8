/*
 * Owns the global keys and the tray icon and ties them to the recorder. build_shell registers the
 * keys, creates the Shell, then connects the recording observer, the tray and the slot. From then
 * on, recording and processing changes decide whether Escape is held, and set_dictation_hotkey
 * swaps the hotkey in an optional shared with the key handler.
 */
#include "shell/shell.h"

#include "audio/audio_errors.h"
#include "logging/log.h"
#include "platform/key_binding_text.h"
#include "shell/dictation_hotkey_rules.h"
#include "shell/key_bindings.h"
#include "shell/key_handler.h"
#include "shell/tray_menu.h"

namespace sonorix::shell {
namespace {

bool recording_now(const audio::AppAudioState& state) {
  if (!state) return false;
  // The guard holds the lock while the flag is read; a lock that cannot be had counts as not
  // recording.
  auto record = state->lock();
  return record && (*record)->is_recording;
}

}  // namespace

// The recording flag also sets cancel_key_held_, so the caller must pass hotkeys with Escape
// registered exactly when recording is true.
Shell::Shell(std::unique_ptr<platform::GlobalHotkeys> hotkeys, audio::AppAudioState audio_state,
             bool recording, DictationBindingRef dictation)
    : hotkeys_(std::move(hotkeys)),
      audio_state_(std::move(audio_state)),
      dictation_(std::move(dictation)),
      cancel_key_held_(recording),
      recording_(recording) {}

Shell::~Shell() {
  // The slot is cleared only while it still names this Shell, so one placed there later is left
  // alone.
  if (slot_ && slot_->shell == this) slot_->shell = nullptr;
  // The observer holds a raw pointer to this Shell and must be gone before the members are.
  if (audio_state_) audio::set_recording_observer(audio_state_, {});
  tray_.reset();
  hotkeys_.reset();
}

void Shell::set_slot(ShellSlot slot) {
  slot_ = std::move(slot);
  if (slot_) slot_->shell = this;
}

void Shell::recording_changed(bool recording) {
  recording_ = recording;
  // Escape stays held while either activity runs: a recording that ends after processing has begun
  // does not release it.
  hold_cancel_key(recording_ || processing_);
}

void Shell::processing_changed(bool processing) {
  processing_ = processing;
  hold_cancel_key(recording_ || processing_);
}

void Shell::hold_cancel_key(bool wanted) {
  if (wanted == cancel_key_held_) return;
  if (!wanted) {
    hotkeys_->unregister_binding(kCancelKey);
    cancel_key_held_ = false;
    return;
  }
  if (auto held = hotkeys_->register_binding(kCancelKey); !held) {
    logging::error("Failed to hold the Escape key: " + held.error());
    // The flag stays false, so the next change that wants the key tries again.
    return;
  }
  cancel_key_held_ = true;
}

std::expected<platform::KeyBinding, std::string> Shell::set_dictation_hotkey(
    std::string_view text) {
  auto binding = platform::parse_accelerator(text);
  if (!binding) return std::unexpected(binding.error());
  if (auto refusal = refusal_for_dictation_hotkey(*binding)) return std::unexpected(*refusal);
  const std::optional<platform::KeyBinding> old = *dictation_;
  if (old == *binding) return *binding;
  // The new binding is taken before the old one is given up, so a refusal leaves the old hotkey
  // working.
  if (auto held = hotkeys_->register_binding(*binding); !held) return std::unexpected(held.error());
  if (old) hotkeys_->unregister_binding(*old);
  *dictation_ = *binding;
  problem_.clear();
  return *binding;
}

std::expected<std::unique_ptr<Shell>, std::string> build_shell(SetupContext& context,
                                                               const ShellPlatform& platform) {
  core::EventSink* events = context.events;
  // Shared because the key handler is made before the Shell exists and must see later hotkey
  // changes.
  auto dictation = std::make_shared<std::optional<platform::KeyBinding>>();
  auto hotkeys = platform.make_hotkeys(
      [events, dictation](const platform::KeyBinding& binding, platform::KeyState state) {
        if (events != nullptr) handle_key(binding, state, *dictation, *events);
      });
  if (!hotkeys) return std::unexpected(hotkeys.error());

  std::string problem;
  if (auto held = (*hotkeys)->register_binding(kDefaultDictationHotkey); held) {
    *dictation = kDefaultDictationHotkey;
  } else {
    // A default hotkey that is already taken does not stop the start; the text is kept for the
    // page, which can choose another.
    problem = held.error();
    logging::warning("Starting without a dictation hotkey: " + problem);
  }
  // Escape is registered even when nothing is recording, so that a desktop that refuses it fails
  // the set-up here and not at the first recording.
  if (auto held = (*hotkeys)->register_binding(kCancelKey); !held)
    return std::unexpected(held.error());
  const bool recording = recording_now(context.audio_state);
  if (!recording) (*hotkeys)->unregister_binding(kCancelKey);
  auto shell =
      std::make_unique<Shell>(std::move(*hotkeys), context.audio_state, recording, dictation);
  shell->set_dictation_hotkey_problem(std::move(problem));
  if (context.audio_state &&
      !audio::set_recording_observer(
          context.audio_state, [raw = shell.get()](bool now) { raw->recording_changed(now); }))
    return std::unexpected(std::string(audio::errors::kAudioStateLock));

  platform::TrayIconSpec tray;
  tray.icon_png = context.icon_png;
  tray.menu = tray_menu_items();
  tray.left_click_opens_menu = false;
  tray.on_menu_item = [events, exit = context.request_exit](std::string_view id) {
    handle_menu_item(id, events, exit);
  };
  tray.on_icon_event = [events](const platform::TrayIconEvent& event) {
    handle_tray_icon_event(event, events);
  };
  auto icon = platform.make_tray(std::move(tray));
  if (!icon) return std::unexpected(icon.error());
  shell->set_tray(std::move(*icon));
  // The slot is filled last, so commands never reach a Shell whose set-up failed.
  shell->set_slot(context.slot);
  return shell;
}

}  // namespace sonorix::shell
