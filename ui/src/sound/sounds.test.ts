import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DictationController } from "../dictation/DictationController";
import { FAKE_KEY, settle, setupSettings } from "../test/helpers";
import { clampVolume, sounds } from "./sounds";

/** Stands in for Web Audio: the page must never open an audio output of its own. */
const audioContexts = vi.fn();

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal("AudioContext", audioContexts);
  vi.stubGlobal("webkitAudioContext", audioContexts);
  vi.spyOn(console, "log").mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("sounds", () => {
  it.each([
    [0.35, [{ cue: "start", volume: 0.35 }]],
    [1.7, [{ cue: "start", volume: 1 }]],
    [Number.NaN, [{ cue: "start", volume: 0.5 }]],
    [0, []], // silence asks the core for nothing
    [-2, []],
  ])("plays the start cue at %s through the core: %j", async (volume, asked) => {
    const { bridge } = await setupSettings();
    sounds.playStartSound(volume);
    await settle();
    expect(bridge.argsOf("play_cue")).toEqual(asked);
  });

  it("ignores a core that cannot play the cue", async () => {
    const { bridge } = await setupSettings();
    bridge.on("play_cue", () => {
      throw "No such cue: stop";
    });
    expect(() => sounds.playStopSound()).not.toThrow();
    await settle();
    expect(bridge.argsOf("play_cue")).toEqual([{ cue: "stop", volume: 0.5 }]);
  });

  it.each([
    [0, 0],
    [0.35, 0.35],
    [1.7, 1],
    [-2, 0],
    [Number.NaN, 0.5],
  ])("clamps volume %s to %s", (volume, expected) => {
    expect(clampVolume(volume)).toBe(expected);
  });

  it.each([
    [
      {},
      [
        { cue: "start", volume: 0.5 },
        { cue: "stop", volume: 0.5 },
      ],
    ],
    [
      { audioFeedbackVolume: 0.8 },
      [
        { cue: "start", volume: 0.8 },
        { cue: "stop", volume: 0.8 },
      ],
    ],
    [{ audioFeedbackEnabled: false }, []],
    [{ audioFeedbackVolume: 0 }, []],
  ])(
    "a dictation with %j asks the core for %j and opens no audio output",
    async (stored, asked) => {
      const { bridge, settings } = await setupSettings({
        keys: { groq: FAKE_KEY },
        stored: { hasCompletedOnboarding: true, ...stored },
      });
      bridge.on("process_audio", () => "t");
      const controller = new DictationController({
        settings,
        writeClipboard: async () => {},
        addHistory: async () => {},
      });
      await controller.start();
      bridge.emit("hotkey-pressed");
      await settle();
      await vi.advanceTimersByTimeAsync(1000);
      bridge.emit("hotkey-pressed");
      await settle();
      controller.dispose();
      expect(bridge.argsOf("play_cue")).toEqual(asked);
      expect(audioContexts).not.toHaveBeenCalled();
    },
  );
});
