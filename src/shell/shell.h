#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "audio/audio_state.h"
#include "core/event_sink.h"
#include "platform/hotkeys.h"
#include "platform/native_window.h"
#include "platform/tray.h"

namespace sonorix::shell {

// What the set-up step needs from the host. The event sink and the window must outlive the
// Shell that the step returns.
struct SetupContext {
  core::EventSink* events = nullptr;
  platform::NativeWindow* main_window = nullptr;  // brought forward by a left click on the tray
  std::function<void(int)> request_exit;          // "Quit" asks with 0; empty: exit at once
  std::span<const unsigned char> icon_png;        // the tray image
  audio::AppAudioState audio_state;               // whether a recording runs right now
};

// The running global keys and tray icon. They stay active exactly as long as this object lives:
// the host keeps it until the event loop has ended. While it lives it is the recording observer
// of the audio state, so Escape is held exactly while a recording runs.
class Shell {
 public:
  Shell(std::unique_ptr<platform::GlobalHotkeys> hotkeys, audio::AppAudioState audio_state,
        bool recording);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Called on the main thread whenever a recording starts or stops: Escape is held
  // system-wide only while one runs.
  void recording_changed(bool recording);

  void set_tray(std::unique_ptr<platform::TrayIcon> tray) { tray_ = std::move(tray); }
  bool holds_cancel_key() const { return cancel_key_held_; }

 private:
  std::unique_ptr<platform::GlobalHotkeys> hotkeys_;
  audio::AppAudioState audio_state_;
  std::unique_ptr<platform::TrayIcon> tray_;
  bool cancel_key_held_ = false;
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
// and, unless a recording runs, released again), then the tray with its menu. Stops at the first
// failure and returns its text; whatever was created before is released.
std::expected<std::unique_ptr<Shell>, std::string> build_shell(SetupContext& context,
                                                               const ShellPlatform& platform);

}  // namespace sonorix::shell
