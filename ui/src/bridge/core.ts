// Names the page uses on the bridge: the core's events and its commands.

export const CoreEvent = {
  hotkeyPressed: "hotkey-pressed",
  hotkeyReleased: "hotkey-released",
  escapePressed: "escape-pressed",
  openSettings: "open-settings",
  openHistory: "open-history",
  togglePolish: "toggle-polish",
  audioLevel: "audio-level",
  audioError: "audio-error",
  micTestLevel: "mic-test-level",
  polishEvent: "polish-event",
  soundServerLost: "sound-server-lost",
} as const;

export const CoreCommand = {
  startRecording: "start_recording",
  stopRecording: "stop_recording",
  startMicTest: "start_mic_test",
  stopMicTest: "stop_mic_test",
  getAudioDevices: "get_audio_devices",
  processAudio: "process_audio",
  polishText: "polish_text",
  injectText: "inject_text",
  getApiKey: "get_api_key",
  setApiKey: "set_api_key",
  deleteApiKey: "delete_api_key",
  getProviderApiKey: "get_provider_api_key",
  setProviderApiKey: "set_provider_api_key",
  showOverlayNoFocus: "show_overlay_no_focus",
  hideOverlay: "hide_overlay",
  setOverlayTopmost: "set_overlay_topmost",
  setHotkey: "set_hotkey",
  getHotkey: "get_hotkey",
  getDesktopSession: "get_desktop_session",
  addDesktopShortcut: "add_desktop_shortcut",
  greet: "greet",
} as const;
