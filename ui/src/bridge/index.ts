export { invoke, listen, type EventRecord, type EventHandler, type UnlistenFn } from "./transport";
export { appWindow, type PhysicalSize } from "./window";
export { loadStore, StoreFile, type JsonValue } from "./store";
export { autostart } from "./autostart";
export { openLogFolder, openUrl } from "./opener";
export { quitApp } from "./process";
export { emitEvent } from "./events";
export { CoreCommand, CoreEvent } from "./core";
