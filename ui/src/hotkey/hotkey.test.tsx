import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DictationController } from "../dictation/DictationController";
import type { SettingsModel } from "../settings";
import { deferred, FAKE_KEY, settle, setupSettings, silentSounds } from "../test/helpers";
import { HotkeyModel } from "./HotkeyModel";
import { HotkeyRecorder } from "./HotkeyRecorder";
import { HotkeyNotice } from "./HotkeyNotice";
import { KeyCaps } from "./KeyCaps";

const HELD_ELSEWHERE =
  "Failed to register hotkey Ctrl+Space: it is already held by another program";

let controllers: DictationController[] = [];

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  for (const controller of controllers.splice(0)) controller.dispose();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

interface CoreHotkeys {
  held?: string | null;
  error?: string | null;
  /** Combinations set_hotkey refuses, with the reply text. */
  refuse?: Record<string, string>;
}

/** Settings, a fake core that holds hotkeys the way the shell does, and a hotkey model. */
async function setup(stored: Record<string, unknown> = {}, core: CoreHotkeys = {}) {
  const env = await setupSettings({
    stored: { hasCompletedOnboarding: true, ...stored },
    keys: { groq: FAKE_KEY },
  });
  let held: string | null = core.held === undefined ? "Ctrl+Space" : core.held;
  env.bridge.on("get_hotkey", () => ({ hotkey: held, error: core.error ?? null }));
  env.bridge.on("set_hotkey", ({ hotkey }) => {
    const text = String(hotkey);
    const refusal = core.refuse?.[text];
    if (refusal) throw refusal;
    held = text;
    return text;
  });
  env.bridge.on("process_audio", () => "held speech");
  const model = new HotkeyModel();
  return { ...env, model, held: () => held };
}

type Env = Awaited<ReturnType<typeof setup>>;

async function startController(env: Env) {
  const controller = new DictationController({
    settings: env.settings,
    hotkey: env.model,
    sounds: silentSounds(),
    writeClipboard: vi.fn(async () => {}),
  });
  controllers.push(controller);
  await controller.start();
  await settle();
  env.bridge.calls.length = 0;
  return controller;
}

async function emit(env: Env, event: string) {
  env.bridge.emit(event);
  await settle();
}

describe("hold to talk", () => {
  it.each([
    ["a 2 s hold stops and processes at the release", 2000, false],
    ["a hold of exactly 0.3 s stops at the release", 300, false],
    ["a tap keeps recording until the next press", 200, true],
  ])("%s", async (_name, heldMs, stillRecording) => {
    const env = await setup({ hotkeyMode: "hold" });
    const controller = await startController(env);
    await emit(env, "hotkey-pressed");
    expect(controller.getState().recording).toBe(true);
    await vi.advanceTimersByTimeAsync(heldMs);
    await emit(env, "hotkey-released");
    await settle();
    expect(controller.getState().recording).toBe(stillRecording);
    if (stillRecording) {
      expect(env.bridge.coreCommands()).not.toContain("stop_recording");
      await vi.advanceTimersByTimeAsync(3000);
      await emit(env, "hotkey-pressed");
      await emit(env, "hotkey-released");
      await settle();
      expect(controller.getState().recording).toBe(false);
    }
    expect(env.bridge.argsOf("inject_text")).toEqual([
      { text: "held speech", method: "automatic" },
    ]);
  });

  it("decides a release that comes before the recording has started once it has", async () => {
    for (const [heldMs, stillRecording] of [
      [500, false],
      [100, true],
    ] as const) {
      const env = await setup({ hotkeyMode: "hold" });
      const controller = await startController(env);
      const started = deferred<null>();
      env.bridge.on("start_recording", () => started.promise);
      await emit(env, "hotkey-pressed");
      await vi.advanceTimersByTimeAsync(heldMs);
      await emit(env, "hotkey-released");
      expect(controller.getState().recording).toBe(false);
      started.resolve(null);
      await settle();
      await settle();
      expect(controller.getState().recording).toBe(stillRecording);
      expect(env.bridge.coreCommands().includes("stop_recording")).toBe(!stillRecording);
      controller.dispose();
    }
  });

  it("in toggle mode a release changes nothing, and a recorder's capture keeps presses away", async () => {
    const env = await setup();
    const controller = await startController(env);
    await emit(env, "hotkey-pressed");
    await vi.advanceTimersByTimeAsync(2000);
    await emit(env, "hotkey-released");
    expect(controller.getState().recording).toBe(true);
    await emit(env, "hotkey-pressed");
    expect(controller.getState().recording).toBe(false);

    env.model.setCapturing(true);
    env.bridge.calls.length = 0;
    await emit(env, "hotkey-pressed");
    expect(controller.getState().recording).toBe(false);
    expect(env.bridge.coreCommands()).toEqual([]);
  });
});

describe("the hotkey at load", () => {
  it("puts a stored hotkey in force and leaves the default alone", async () => {
    const changed = await setup({ hotkey: "Ctrl+Alt+D" });
    await changed.model.applyStored("Ctrl+Alt+D");
    expect(changed.bridge.argsOf("set_hotkey")).toEqual([{ hotkey: "Ctrl+Alt+D" }]);
    expect(changed.model.getState()).toMatchObject({ active: "Ctrl+Alt+D", problem: null });

    const plain = await setup();
    await plain.model.applyStored("Ctrl+Space");
    expect(plain.bridge.argsOf("set_hotkey")).toEqual([]);
    expect(plain.model.getState()).toMatchObject({ active: "Ctrl+Space", problem: null });
  });

  it("a hotkey that cannot be held shows in the overlay, then the settings open on audio", async () => {
    const env = await setup(
      {},
      { held: null, error: HELD_ELSEWHERE, refuse: { "Ctrl+Space": HELD_ELSEWHERE } },
    );
    const controller = await startController(env);
    expect(env.model.getState().problem).toEqual({ hotkey: "Ctrl+Space", error: HELD_ELSEWHERE });
    render(<HotkeyNotice model={env.model} />);
    expect(screen.getByTestId("hotkey-notice")).toHaveTextContent(
      "Ctrl+Space is in use by another app",
    );
    expect(controller.getState().settingsOpen).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(controller.getState()).toMatchObject({
      settingsOpen: true,
      settingsInitialTab: "audio",
    });
  });
});

describe("HotkeyRecorder", () => {
  function renderRecorder(env: Env, settings: SettingsModel = env.settings) {
    render(<HotkeyRecorder settings={settings} model={env.model} />);
    return screen.getByTestId("hotkey-recorder");
  }

  async function press(init: KeyboardEventInit) {
    fireEvent.keyDown(window, init);
    await act(() => settle());
  }

  it("sets, stores and shows a pressed combination in the core's spelling", async () => {
    const env = await setup();
    const box = renderRecorder(env);
    expect(box).toHaveTextContent("Ctrl+Space");
    fireEvent.click(box);
    expect(env.model.getState().capturing).toBe(true);
    await press({ code: "ControlLeft", ctrlKey: true });
    await press({ code: "AltLeft", ctrlKey: true, altKey: true });
    expect(box).toHaveTextContent("Ctrl+Alt+…");
    await press({ code: "KeyD", ctrlKey: true, altKey: true });
    expect(env.bridge.argsOf("set_hotkey")).toEqual([{ hotkey: "Ctrl+Alt+D" }]);
    expect(env.bridge.disk.get("settings.json")).toMatchObject({ hotkey: "Ctrl+Alt+D" });
    expect(env.model.getState()).toMatchObject({ capturing: false, active: "Ctrl+Alt+D" });
    expect(box).toHaveTextContent("Ctrl+Alt+D");
  });

  it("Escape and a click elsewhere leave the hotkey unchanged", async () => {
    const env = await setup();
    const box = renderRecorder(env);
    fireEvent.click(box);
    await press({ code: "Escape" });
    expect(env.model.getState().capturing).toBe(false);
    fireEvent.click(box);
    fireEvent.mouseDown(document.body);
    await act(() => settle());
    expect(env.model.getState().capturing).toBe(false);
    expect(env.bridge.argsOf("set_hotkey")).toEqual([]);
    expect(box).toHaveTextContent("Ctrl+Space");
  });

  it("shows a refusal under the box and keeps the stored hotkey", async () => {
    const env = await setup({}, { refuse: { "Ctrl+Alt+D": "Failed: already held" } });
    const box = renderRecorder(env);
    fireEvent.click(box);
    await press({ code: "KeyD", ctrlKey: true, altKey: true });
    expect(screen.getByRole("alert")).toHaveTextContent("Failed: already held");
    expect(env.settings.getState().hotkey).toBe("Ctrl+Space");
    expect(env.held()).toBe("Ctrl+Space");

    // A key a hotkey cannot use is refused in the page.
    fireEvent.click(box);
    await press({ code: "Minus", ctrlKey: true });
    expect(screen.getByRole("alert")).toHaveTextContent("That key cannot be part of a hotkey");
    expect(env.bridge.argsOf("set_hotkey")).toHaveLength(1);
  });
});

it("KeyCaps shows each part of the hotkey", () => {
  render(<KeyCaps hotkey="Ctrl+Alt+D" />);
  expect(
    [...screen.getByTestId("key-caps").querySelectorAll("kbd")].map((k) => k.textContent),
  ).toEqual(["Ctrl", "Alt", "D"]);
});
