export { HotkeyModel, hotkeyModel, hotkeyNotice, type HotkeyState } from "./HotkeyModel";
export { HotkeyRecorder, type HotkeyRecorderProps } from "./HotkeyRecorder";
export { HotkeyNotice } from "./HotkeyNotice";
export { KeyCaps } from "./KeyCaps";
export { DEFAULT_HOTKEY, keyCaps } from "./keyboardAccelerator";
export { HoldToTalk, TAP_MS } from "./holdToTalk";
