#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "audio/audio_state.h"
#include "core/event_sink.h"
#include "platform/hotkeys.h"
#include "platform/native_window.h"
#include "platform/tray.h"

namespace sonorix::shell {

class Shell;

// Where commands find the running shell: registered as managed state at start-up, filled by the
// set-up step, emptied when the shell goes.
struct ShellSlotRecord {
  Shell* shell = nullptr;
};
using ShellSlot = std::shared_ptr<ShellSlotRecord>;

inline ShellSlot make_shell_slot() { return std::make_shared<ShellSlotRecord>(); }

// What the set-up step needs from the host. The event sink must outlive the Shell that the step
// returns.
struct SetupContext {
  core::EventSink* events = nullptr;
  std::function<void(int)> request_exit;    // "Quit" asks with 0; empty: exit at once
  std::span<const unsigned char> icon_png;  // the tray image
  audio::AppAudioState audio_state;         // whether a recording runs right now
  ShellSlot slot;                           // optional: filled with the built shell
};

// The dictation binding as the key handler reads it; shared by the Shell and that handler.
using DictationBindingRef = std::shared_ptr<std::optional<platform::KeyBinding>>;

// The running global keys and tray icon. They stay active exactly as long as this object lives:
// the host keeps it until the event loop has ended. While it lives it is the recording observer
// of the audio state, so Escape is held exactly while a recording runs.
class Shell {
 public:
  Shell(std::unique_ptr<platform::GlobalHotkeys> hotkeys, audio::AppAudioState audio_state,
        bool recording, DictationBindingRef dictation);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Called on the main thread whenever a recording starts or stops: Escape is held
  // system-wide only while one runs or a take is being processed.
  void recording_changed(bool recording);
  // The page tells when takes are being processed (and may be cancelled with Escape).
  void processing_changed(bool processing);

  // Makes the accelerator text ("Ctrl+Alt+D") the dictation hotkey. The new binding is held
  // first and the old one released only after that succeeded, so any failure leaves the old
  // hotkey as it was. Returns the binding now held.
  std::expected<platform::KeyBinding, std::string> set_dictation_hotkey(std::string_view text);

  // The dictation hotkey held now; none when the default could not be held at set-up and no
  // other has been set since.
  std::optional<platform::KeyBinding> dictation_hotkey() const { return *dictation_; }
  // Why the last attempt to hold a dictation hotkey at set-up failed; empty once one is held.
  const std::string& dictation_hotkey_problem() const { return problem_; }
  void set_dictation_hotkey_problem(std::string problem) { problem_ = std::move(problem); }

  void set_tray(std::unique_ptr<platform::TrayIcon> tray) { tray_ = std::move(tray); }
  void set_slot(ShellSlot slot);
  bool holds_cancel_key() const { return cancel_key_held_; }

 private:
  std::unique_ptr<platform::GlobalHotkeys> hotkeys_;
  audio::AppAudioState audio_state_;
  std::unique_ptr<platform::TrayIcon> tray_;
  DictationBindingRef dictation_;
  std::string problem_;
  ShellSlot slot_;
  bool cancel_key_held_ = false;
  bool recording_ = false;
  bool processing_ = false;

  void hold_cancel_key(bool wanted);
};

// The desktop facilities the set-up step builds on; the real ones come from the platform layer.
struct ShellPlatform {
  std::function<std::expected<std::unique_ptr<platform::GlobalHotkeys>, std::string>(
      platform::KeyHandler)>
      make_hotkeys;
  std::function<std::expected<std::unique_ptr<platform::TrayIcon>, std::string>(
      platform::TrayIconSpec)>
      make_tray;
};

// Set-up in order: the hotkey facility with the key handler, Control+Space, then Escape (checked
// and, unless a recording runs, released again), then the tray with its menu. Control+Space
// held by another program does not stop the step: the shell then runs without a dictation
// hotkey and keeps the reason for the page. Any other failure stops the step and returns its
// text; whatever was created before is released.
std::expected<std::unique_ptr<Shell>, std::string> build_shell(SetupContext& context,
                                                               const ShellPlatform& platform);

}  // namespace sonorix::shell
