#pragma once

namespace sonorix::core::events {

inline constexpr const char* kHotkeyPressed = "hotkey-pressed";
inline constexpr const char* kHotkeyReleased = "hotkey-released";
inline constexpr const char* kEscapePressed = "escape-pressed";
inline constexpr const char* kOpenSettings = "open-settings";
inline constexpr const char* kOpenHistory = "open-history";
inline constexpr const char* kTogglePolish = "toggle-polish";
inline constexpr const char* kAudioLevel = "audio-level";
inline constexpr const char* kAudioError = "audio-error";
inline constexpr const char* kMicTestLevel = "mic-test-level";
// The sound server went away: the page's own audio output, made on it, must be dropped.
inline constexpr const char* kSoundServerLost = "sound-server-lost";
inline constexpr const char* kPolishEvent = "polish-event";
// A model download moved on: its progress, or its end.
inline constexpr const char* kLocalModelDownload = "local-model-download";
// The desktop is about to ask the user whether Sonorix may send keys (a dialog, on GNOME).
inline constexpr const char* kPasteConsentRequested = "paste-consent-requested";

}  // namespace sonorix::core::events
