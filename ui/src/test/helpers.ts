import { vi } from "vitest";
import { DictationController } from "../dictation/DictationController";
import { SettingsModel } from "../settings";
import { SettingsFile } from "../settings/settingsFile";
import type { Sounds } from "../sound/sounds";
import { FakeBridge } from "./fakeBridge";

export const FAKE_KEY = "sk-test-FAKE-0000";

/** Lets every pending promise chain run (the fake bridge answers on microtasks). */
export async function settle(): Promise<void> {
  for (let i = 0; i < 150; i++) await Promise.resolve();
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export interface SetupOptions {
  stored?: Record<string, unknown>;
  keys?: Partial<Record<"groq" | "openai" | "custom", string>>;
}

/** A fake core with a seeded settings file and key store, and a loaded settings model. */
export async function setupSettings({ stored = {}, keys = {} }: SetupOptions = {}) {
  const bridge = new FakeBridge();
  bridge.seed("settings.json", stored);
  bridge.on("get_provider_api_key", ({ name }) => keys[name as keyof typeof keys] ?? null);
  const file = new SettingsFile();
  const settings = new SettingsModel(file);
  await settings.loadSettings();
  return { bridge, file, settings };
}

const liveControllers: DictationController[] = [];

/** Ends the subscriptions and timers of every controller made by setupController. */
export function disposeControllers(): void {
  for (const controller of liveControllers.splice(0)) controller.dispose();
}

/** Sounds that play nothing, for tests that do not look at them. */
export function silentSounds(): Sounds {
  return {
    playStartSound: vi.fn(),
    playStopSound: vi.fn(),
  };
}

/** Everything the controller needs, with recording fakes for sounds and the clipboard. */
export async function setupController(options: SetupOptions = {}) {
  const env = await setupSettings({
    keys: { groq: FAKE_KEY },
    ...options,
    stored: { hasCompletedOnboarding: true, ...options.stored },
  });
  const played: { sound: "start" | "stop"; volume: number | undefined; afterCalls: string[] }[] =
    [];
  const sounds = {
    playStartSound: vi.fn((volume?: number) =>
      played.push({ sound: "start", volume, afterCalls: env.bridge.coreCommands() }),
    ),
    playStopSound: vi.fn((volume?: number) =>
      played.push({ sound: "stop", volume, afterCalls: env.bridge.coreCommands() }),
    ),
  };
  const clipboard: string[] = [];
  const writeClipboard = vi.fn(async (text: string) => {
    clipboard.push(text);
  });
  const { addHistoryRecord } = await import("../history/historyStore");
  const controller = new DictationController({
    settings: env.settings,
    sounds,
    writeClipboard,
    addHistory: (record) => addHistoryRecord(record, env.file),
  });
  liveControllers.push(controller);
  await controller.start();
  env.bridge.calls.length = 0;
  return { ...env, controller, sounds, played, clipboard, writeClipboard };
}
