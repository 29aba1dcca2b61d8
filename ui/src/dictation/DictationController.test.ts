import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, disposeControllers, FAKE_KEY, settle, setupController } from "../test/helpers";
import {
  GNOME_CONSENT_NOTE,
  INJECTION_NOTE,
  MICROPHONE_UNAVAILABLE,
  OWN_WINDOW_NOTE,
  POLISH_FAILED_NOTE,
} from "./DictationController";
import { RESULT_ABOVE_MS } from "./overlayBand";
import { KEY_WOULD_TRAVEL_UNENCRYPTED } from "../api-key/serverAddress";

let log: ReturnType<typeof vi.spyOn>;
let errors: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-12-15T10:00:00Z"));
  log = vi.spyOn(console, "log").mockImplementation(() => {});
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  disposeControllers();
  expect(JSON.stringify([...log.mock.calls, ...errors.mock.calls])).not.toContain(FAKE_KEY);
  vi.useRealTimers();
});

type Env = Awaited<ReturnType<typeof setupController>>;

async function press(env: Env, event = "hotkey-pressed") {
  env.bridge.emit(event);
  await settle();
}

/** Hotkey, `seconds` of recording, hotkey again, and the cycle runs to its end. */
async function dictate(env: Env, seconds = 7) {
  await press(env);
  await vi.advanceTimersByTimeAsync(seconds * 1000);
  await press(env);
  await settle();
}

describe("DictationController cycle", () => {
  it("plays the start cue once the start has succeeded, and none for a start cancelled first", async () => {
    const env = await setupController();
    const started = deferred<null>();
    env.bridge.on("start_recording", () => started.promise);
    await press(env);
    expect(env.sounds.playStartSound).not.toHaveBeenCalled(); // the start has not succeeded yet
    started.resolve(null);
    await settle();
    expect(env.played).toEqual([
      { sound: "start", volume: 0.5, afterCalls: ["show_overlay_no_focus", "start_recording"] },
    ]);
    await press(env, "escape-pressed");
    expect(env.sounds.playStopSound).not.toHaveBeenCalled(); // cancelling plays nothing
  });

  it("records, transcribes, cleans up and delivers, in order, with both cues", async () => {
    const env = await setupController({ stored: { keepHistory: true } });
    env.bridge.on("process_audio", () => "hello comma world period");
    await press(env);
    expect(env.controller.getState()).toMatchObject({ recording: true, visible: true });
    await vi.advanceTimersByTimeAsync(7000);
    expect(env.controller.getState().elapsedSeconds).toBe(7);
    await press(env);
    await settle();

    expect(env.bridge.coreCommands()).toEqual([
      "show_overlay_no_focus",
      "start_recording",
      "stop_recording",
      "process_audio",
      "inject_text",
    ]);
    expect(env.bridge.argsOf("start_recording")).toEqual([{ deviceId: null }]);
    expect(env.bridge.argsOf("process_audio")).toEqual([
      { apiKey: FAKE_KEY, language: "en", provider: "groq", sttModel: "whisper-large-v3-turbo" },
    ]);
    expect(env.bridge.argsOf("inject_text")).toEqual([
      { text: "hello, world.", method: "automatic" },
    ]);
    expect(env.played).toEqual([
      { sound: "start", volume: 0.5, afterCalls: ["show_overlay_no_focus", "start_recording"] },
      { sound: "stop", volume: 0.5, afterCalls: ["show_overlay_no_focus", "start_recording"] },
    ]);
    expect(env.controller.getState()).toMatchObject({
      recording: false,
      processing: false,
      elapsedSeconds: 0,
      displayText: "hello, world.",
      lastOutput: "hello, world.",
      error: null,
    });
    const history = env.bridge.disk.get("settings.json")?.history;
    expect(history).toEqual([
      {
        text: "hello, world.",
        timestamp: Date.parse("2026-12-15T10:00:07Z"),
        duration: 7,
        wasPolished: false,
        id: expect.stringMatching(
          /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
        ),
      },
    ]);
    expect(log).toHaveBeenCalledWith("[DEBUG] Hotkey pressed. API Key:", "Present");
  });

  it("sends the custom server's address, leave and polish model; shows the core's refusal", async () => {
    const address = "http://speech.lan:8080/v1";
    const env = await setupController({
      stored: {
        apiProvider: "custom",
        sttModel: "whisper-small",
        polishEnabled: true,
        customServerUrl: ` ${address} `,
        customPolishModel: "qwen2.5",
        customPlainKeyAllowedFor: address,
      },
      keys: { custom: FAKE_KEY },
    });
    env.bridge.on("process_audio", () => "raw text");
    env.bridge.on("polish_text", () => "Polished text.");
    await dictate(env);
    const server = { serverUrl: address, plainKeyAllowedFor: address };
    expect(env.bridge.argsOf("process_audio")).toEqual([
      {
        apiKey: FAKE_KEY,
        language: "en",
        provider: "custom",
        sttModel: "whisper-small",
        ...server,
      },
    ]);
    expect(env.bridge.argsOf("polish_text")).toMatchObject([
      { provider: "custom", polishModel: "qwen2.5", ...server },
    ]);

    env.bridge.on("process_audio", () => {
      throw KEY_WOULD_TRAVEL_UNENCRYPTED;
    });
    await dictate(env);
    expect(env.controller.getState().error).toMatchObject({
      message: KEY_WOULD_TRAVEL_UNENCRYPTED,
      canRetry: true,
    });
  });

  it("an emptied model field sends each provider's own default model", async () => {
    const cases = [
      { provider: "custom", sttModel: "whisper" },
      { provider: "openai", sttModel: "whisper-1" },
      { provider: "groq", sttModel: "whisper-large-v3-turbo" },
    ];
    for (const { provider, sttModel } of cases) {
      const env = await setupController({
        stored: { apiProvider: provider, sttModel: "whisper-small" },
        keys: { [provider]: FAKE_KEY },
      });
      await env.settings.setSetting("sttModel", "");
      env.bridge.on("process_audio", () => "raw text");
      await dictate(env);
      expect(env.bridge.argsOf("process_audio").at(-1)).toMatchObject({ provider, sttModel });
    }
  });

  it("polishes with the stream shown once, also after a failed polish", async () => {
    const env = await setupController({
      stored: {
        polishEnabled: true,
        polishIntensity: 0,
        language: "",
        apiProvider: "groq",
        autoCopy: true,
        keepHistory: true,
      },
    });
    env.bridge.on("process_audio", () => "raw text");
    env.bridge.on("polish_text", () => {
      env.bridge.emit("polish-event", "Half ");
      throw `API Error: upstream failure for ${FAKE_KEY}`;
    });
    await dictate(env);
    // The transcript is not lost: delivered as spoken, with a short notice.
    expect(env.controller.getState()).toMatchObject({
      displayText: "raw text",
      error: null,
      polishNote: POLISH_FAILED_NOTE,
      lastOutput: "raw text",
      processing: false,
    });
    expect(env.bridge.argsOf("inject_text")).toEqual([{ text: "raw text", method: "automatic" }]);
    expect(env.clipboard).toEqual(["raw text"]);
    expect(env.bridge.disk.get("settings.json")?.history).toMatchObject([
      { text: "raw text", wasPolished: false },
    ]);
    expect(errors).toHaveBeenCalledWith("[CRITICAL] Polish failed:", expect.any(String));
    await vi.advanceTimersByTimeAsync(3000);
    expect(env.controller.getState().polishNote).toBeNull();

    env.bridge.calls.length = 0;
    const shown: string[] = [];
    env.controller.subscribe(() => shown.push(env.controller.getState().displayText));
    env.bridge.on("polish_text", () => {
      env.bridge.emit("polish-event", "Polished ");
      env.bridge.emit("polish-event", "text.");
      return "Polished text.";
    });
    await dictate(env);
    expect(env.bridge.argsOf("polish_text")).toEqual([
      {
        text: "raw text",
        apiKey: FAKE_KEY,
        language: "",
        provider: "groq",
        preset: "Default (Balanced)",
        intensity: 0,
      },
    ]);
    expect(shown).toContain("raw text");
    expect(env.controller.getState().displayText).toBe("Polished text.");
    expect(env.bridge.argsOf("inject_text")).toEqual([
      { text: "Polished text.", method: "automatic" },
    ]);
    expect(env.bridge.disk.get("settings.json")?.history).toContainEqual(
      expect.objectContaining({ text: "Polished text.", wasPolished: true }),
    );
    env.bridge.emit("polish-event", "late");
    expect(env.controller.getState().displayText).toBe("Polished text.");
  });

  it("hints the vocabulary, replaces after spoken punctuation and before polish, pastes as chosen", async () => {
    const env = await setupController({
      stored: {
        polishEnabled: true,
        keepHistory: true,
        vocabulary: ["Sonorix", "Nguyễn"],
        replacements: [
          { from: "sonar ex", to: "Sonorix" },
          { from: "open", to: "open comma" },
        ],
        pasteMethod: "shift-insert",
      },
    });
    env.bridge.on("process_audio", () => "sonar ex comma open period");
    env.bridge.on("polish_text", ({ text }) => `Polished: ${String(text)}`);
    const shown: string[] = [];
    env.controller.subscribe(() => shown.push(env.controller.getState().displayText));
    await dictate(env);

    expect(env.bridge.argsOf("process_audio")).toEqual([
      {
        apiKey: FAKE_KEY,
        language: "en",
        provider: "groq",
        sttModel: "whisper-large-v3-turbo",
        prompt: "Sonorix, Nguyễn",
      },
    ]);
    // The spoken "comma" became a mark first; the "comma" a rule puts in stays a word.
    const replaced = "Sonorix, open comma.";
    expect(shown).toContain(replaced);
    expect(shown).not.toContain("sonar ex, open.");
    expect(env.bridge.argsOf("polish_text")).toEqual([
      {
        text: replaced,
        apiKey: FAKE_KEY,
        language: "en",
        provider: "groq",
        preset: "Default (Balanced)",
        intensity: 50,
        vocabulary: "Sonorix, Nguyễn",
      },
    ]);
    expect(env.bridge.argsOf("inject_text")).toEqual([
      { text: `Polished: ${replaced}`, method: "shift-insert" },
    ]);
    expect(env.bridge.disk.get("settings.json")?.history).toMatchObject([
      { text: `Polished: ${replaced}`, wasPolished: true },
    ]);
  });

  it("without polish delivers the replaced text; the hint holds only the terms that fit", async () => {
    const long = (letter: string) => letter.repeat(100);
    const vocabulary = ["a", "b", "c", "d", "e", "f", "g", "h"].map(long); // the eighth is over
    const env = await setupController({
      stored: { vocabulary, replacements: [{ from: "teh", to: "the" }], pasteMethod: "type" },
    });
    env.bridge.on("process_audio", () => "Teh end period");
    await dictate(env);
    expect(env.bridge.argsOf("process_audio")).toMatchObject([
      { prompt: vocabulary.slice(0, 7).join(", ") },
    ]);
    expect(env.bridge.argsOf("inject_text")).toEqual([{ text: "the end.", method: "type" }]);
    expect(env.controller.getState()).toMatchObject({
      displayText: "the end.",
      lastOutput: "the end.",
    });
  });

  it("cancels on Escape: only stop_recording and set_overlay_topmost, no cue", async () => {
    const env = await setupController();
    await press(env);
    await vi.advanceTimersByTimeAsync(3000);
    env.bridge.calls.length = 0;
    await press(env, "escape-pressed");
    expect(env.bridge.coreCommands()).toEqual(["stop_recording", "set_overlay_topmost"]);
    expect(env.bridge.argsOf("set_overlay_topmost")).toEqual([{ topmost: false }]);
    expect(env.sounds.playStopSound).not.toHaveBeenCalled();
    expect(env.controller.getState()).toMatchObject({
      recording: false,
      processing: false,
      elapsedSeconds: 0,
    });
    await press(env, "escape-pressed"); // nothing records: ignored
    expect(env.bridge.coreCommands()).toHaveLength(2);
  });

  it("a press while processing records the next take; the texts arrive in order, one at a time", async () => {
    const env = await setupController({ stored: { keepHistory: true } });
    let kept = 0;
    env.bridge.on("keep_take", () => String(++kept));
    const answers = new Map([
      ["1", deferred<string>()],
      ["2", deferred<string>()],
    ]);
    env.bridge.on("process_audio", ({ take }) => answers.get(take as string)!.promise);
    await dictate(env, 2); // the first take waits for its transcript
    expect(env.controller.getState()).toMatchObject({ processing: true, recording: false });
    await press(env); // starts the second recording at once
    expect(env.controller.getState()).toMatchObject({ recording: true, processing: false });
    await vi.advanceTimersByTimeAsync(3000);
    await press(env);
    await settle();
    expect(env.bridge.argsOf("process_audio").map((a) => a.take)).toEqual(["1"]); // one at a time

    answers.get("1")!.resolve("first period");
    await settle();
    answers.get("2")!.resolve("second period");
    await settle();
    expect(env.bridge.argsOf("process_audio").map((a) => a.take)).toEqual(["1", "2"]);
    expect(env.bridge.argsOf("inject_text").map((a) => a.text)).toEqual(["first.", "second."]);
    expect(env.bridge.disk.get("settings.json")?.history).toMatchObject([
      { text: "second.", duration: 3 },
      { text: "first.", duration: 2 },
    ]);
    // The core holds Escape from the first stop until the last take is through.
    expect(env.bridge.takeCommands().filter((cmd) => cmd !== "get_focused_window")).toEqual([
      "keep_take",
      "set_processing",
      "keep_take",
      "discard_take",
      "discard_take",
      "set_processing",
    ]);
    expect(env.bridge.argsOf("set_processing")).toEqual([
      { processing: true },
      { processing: false },
    ]);
    expect(env.controller.getState()).toMatchObject({ processing: false, lastOutput: "second." });
  });

  it("Escape or the cancel button during processing ends the take at once and keeps it for Retry", async () => {
    const env = await setupController();
    env.bridge.on("keep_take", () => "1");
    const late = deferred<string>();
    env.bridge.on("process_audio", () => late.promise);
    await dictate(env);
    await press(env, "escape-pressed");
    expect(env.bridge.coreCommands()).toContain("cancel_processing");
    expect(env.controller.getState()).toMatchObject({
      processing: false,
      error: { message: "Cancelled. The recording is kept.", canRetry: true },
    });
    late.resolve("too late"); // the answer of the cancelled request changes nothing
    await settle();
    expect(env.bridge.argsOf("inject_text")).toEqual([]);

    env.bridge.on("process_audio", () => "sent again");
    await env.controller.retry();
    expect(env.bridge.argsOf("process_audio").at(-1)).toMatchObject({ take: "1" });
    expect(env.bridge.argsOf("inject_text")).toEqual([{ text: "sent again", method: "automatic" }]);

    // The dismissed take is let go in the core, and Retry records afresh.
    env.bridge.on("process_audio", () => late.promise.then(() => new Promise(() => {})));
    await dictate(env);
    await env.controller.cancelProcessing();
    env.bridge.calls.length = 0;
    env.controller.dismissTake();
    await settle();
    expect(env.bridge.argsOf("discard_take")).toEqual([{ take: "1" }]);
    expect(env.controller.getState().error).toBeNull();
  });

  it("stops by itself at maxDuration, and at once when maxDuration drops below the time", async () => {
    const env = await setupController({ stored: { maxDuration: 30 } });
    env.bridge.on("process_audio", () => "text");
    await press(env);
    await vi.advanceTimersByTimeAsync(29_900);
    expect(env.controller.getState().recording).toBe(true);
    await vi.advanceTimersByTimeAsync(100);
    await settle();
    expect(env.bridge.coreCommands()).toContain("process_audio");
    expect(env.sounds.playStopSound).toHaveBeenCalledOnce();

    await env.settings.setSetting("maxDuration", 300);
    await press(env);
    await vi.advanceTimersByTimeAsync(45_000);
    expect(env.controller.getState().recording).toBe(true);
    await env.settings.setSetting("maxDuration", 30);
    await settle();
    expect(env.controller.getState().recording).toBe(false);
    expect(env.bridge.argsOf("process_audio")).toHaveLength(2);
  });

  it("reads the keys again before it says 'API key required': a keyring unlocked since start", async () => {
    const env = await setupController({ keys: {} });
    env.bridge.on("get_provider_api_key", ({ name }) => (name === "groq" ? FAKE_KEY : null));
    await press(env);
    await settle(); // three reads of the key store come before the start
    expect(env.controller.getState()).toMatchObject({ recording: true, error: null });
    expect(env.settings.getState().apiKey).toBe(FAKE_KEY);
  });

  it("without a key shows 'API key required', then opens the settings on the API tab", async () => {
    const env = await setupController({ keys: {} });
    await press(env);
    expect(env.bridge.coreCommands()).toEqual([
      "show_overlay_no_focus",
      ...Array(3).fill("get_provider_api_key"), // read again: still none
    ]);
    expect(env.controller.getState()).toMatchObject({
      error: { message: "API key required", canRetry: false },
      settingsOpen: false,
    });
    await vi.advanceTimersByTimeAsync(800);
    expect(env.controller.getState()).toMatchObject({
      error: null,
      settingsOpen: true,
      settingsInitialTab: "api",
    });
    env.controller.closeSettings();
    await env.controller.toggleRecording(); // the record button
    expect(env.controller.getState()).toMatchObject({
      settingsOpen: true,
      settingsInitialTab: null,
    });
  });

  it.each([
    [{ audioFeedbackEnabled: false }, []],
    [
      { audioFeedbackVolume: 1.5 },
      [
        ["start", 1.5],
        ["stop", 1.5],
      ],
    ],
    [
      { audioFeedbackVolume: 0 },
      [
        ["start", 0],
        ["stop", 0],
      ],
    ],
  ])("cues follow the feedback settings %j", async (stored, cues) => {
    const env = await setupController({ stored });
    env.bridge.on("process_audio", () => "t");
    await dictate(env, 1);
    expect(env.played.map((p) => [p.sound, p.volume])).toEqual(cues);
  });

  it("a failed start stays idle, says the microphone is unavailable and plays nothing", async () => {
    const env = await setupController();
    env.bridge.on("start_recording", () => {
      throw "No input device available";
    });
    await press(env);
    expect(env.bridge.coreCommands()).toEqual(["show_overlay_no_focus", "start_recording"]);
    expect(env.controller.getState().recording).toBe(false);
    expect(env.sounds.playStartSound).not.toHaveBeenCalled();
    expect(errors).toHaveBeenCalledWith("Failed to start recording:", "No input device available");
    expect(env.controller.getState().error).toEqual({
      message: MICROPHONE_UNAVAILABLE,
      canRetry: true,
    });

    // Retry tries the microphone again, and a start that works clears the message.
    env.bridge.on("start_recording", () => null);
    await env.controller.retry();
    expect(env.controller.getState()).toMatchObject({ recording: true, error: null });
  });
});

describe("DictationController and the window a dictation is meant for", () => {
  const MOUSEPAD = { id: "11", title: "Mousepad", terminal: false };
  const XTERM = { id: "22", title: "xterm", terminal: true };

  it("another window has the focus when the text is ready: not pasted, on the clipboard, Paste now", async () => {
    const env = await setupController({ stored: { keepHistory: true } });
    const focus = [MOUSEPAD, XTERM];
    env.bridge.on("get_focused_window", () => focus.shift() ?? XTERM);
    env.bridge.on("process_audio", () => "kept words");
    await dictate(env);
    expect(env.bridge.argsOf("inject_text")).toEqual([]);
    expect(env.clipboard).toEqual(["kept words"]);
    expect(env.controller.getState().elsewhere).toEqual({
      text: "kept words",
      meantFor: "Mousepad",
    });
    expect(env.bridge.disk.get("settings.json")?.history).toMatchObject([{ text: "kept words" }]);
    await env.controller.pasteElsewhereTextNow();
    expect(env.bridge.argsOf("inject_text")).toEqual([{ text: "kept words", method: "automatic" }]);
    expect(env.controller.getState().elsewhere).toBeNull();
  });

  it.each([
    ["after a sentence mark, same window", MOUSEPAD, "One.", 10_000, " Two."],
    ["after a question mark and a quote", MOUSEPAD, 'Is it "one?"', 10_000, " Two."],
    ["without a sentence mark", MOUSEPAD, "one", 10_000, "Two."],
    ["in a terminal", XTERM, "One.", 10_000, "Two."],
    ["a while later", MOUSEPAD, "One.", 3 * 60_000, "Two."],
  ])("%s", async (_name, window, first, pause, pasted) => {
    const env = await setupController();
    env.bridge.on("get_focused_window", () => window);
    env.bridge.on("process_audio", () => first);
    await dictate(env, 1);
    await vi.advanceTimersByTimeAsync(pause);
    env.bridge.on("process_audio", () => "Two.");
    await dictate(env, 1);
    expect(env.bridge.argsOf("inject_text").map((a) => a.text)).toEqual([first, pasted]);
    expect(env.controller.getState().lastOutput).toBe("Two.");
  });

  it("a follow-on into another window starts without a space", async () => {
    const env = await setupController();
    const windows = [MOUSEPAD, MOUSEPAD, { ...MOUSEPAD, id: "33" }, { ...MOUSEPAD, id: "33" }];
    env.bridge.on("get_focused_window", () => windows.shift());
    env.bridge.on("process_audio", () => "One.");
    await dictate(env, 1);
    await dictate(env, 1);
    expect(env.bridge.argsOf("inject_text").map((a) => a.text)).toEqual(["One.", "One."]);
  });
});

describe("DictationController in Sonorix's own window", () => {
  it.each([
    ["the settings", "open-settings"],
    ["the history", "open-history"],
  ])("with %s open a press records nothing and says so there", async (_name, opening) => {
    const env = await setupController();
    env.bridge.emit(opening);
    await settle();
    env.bridge.calls.length = 0;
    await press(env);
    expect(env.bridge.coreCommands()).toEqual([]);
    expect(env.controller.getState()).toMatchObject({
      recording: false,
      ownWindowNote: OWN_WINDOW_NOTE,
    });
    await vi.advanceTimersByTimeAsync(3000);
    expect(env.controller.getState().ownWindowNote).toBeNull();
  });

  it("the wizard's hotkey step runs a test dictation: shown there, never pasted nor kept", async () => {
    const env = await setupController({
      stored: { hasCompletedOnboarding: false, keepHistory: true },
    });
    env.bridge.on("process_audio", () => "testing one two");
    await press(env); // before the hotkey step: nothing happens
    expect(env.bridge.coreCommands()).toEqual([]);

    env.controller.setHotkeyTry(true);
    await press(env);
    expect(env.controller.getState().testDictation).toEqual({ stage: "recording", text: "" });
    await vi.advanceTimersByTimeAsync(2000);
    await press(env);
    await settle();
    expect(env.controller.getState().testDictation).toEqual({
      stage: "done",
      text: "testing one two",
    });
    expect(env.bridge.coreCommands()).not.toContain("inject_text");
    expect(env.bridge.coreCommands()).not.toContain("show_overlay_no_focus");
    expect(env.bridge.disk.get("settings.json")?.history ?? []).toEqual([]);

    env.bridge.on("process_audio", () => {
      throw "Request failed: network error (server http://localhost:11434)";
    });
    await dictate(env, 1);
    expect(env.controller.getState().testDictation).toMatchObject({ stage: "failed" });
    expect(env.controller.getState().error).toBeNull(); // nothing waits for Retry
    env.controller.setHotkeyTry(false);
    expect(env.controller.getState().testDictation).toBeNull();
  });
});

describe("DictationController polish that yields no text", () => {
  it.each([
    ["an empty reply", () => ""],
    ["only white space", () => "  \n"],
    ["an error", () => Promise.reject("Stream error: connection reset")],
  ])("%s: the transcript is delivered with the Polish Failed notice", async (_name, reply) => {
    const env = await setupController({ stored: { polishEnabled: true, keepHistory: true } });
    env.bridge.on("process_audio", () => "kept words");
    env.bridge.on("polish_text", reply);
    await dictate(env);
    expect(env.bridge.argsOf("inject_text")).toEqual([{ text: "kept words", method: "automatic" }]);
    expect(env.controller.getState()).toMatchObject({
      displayText: "kept words",
      polishNote: POLISH_FAILED_NOTE,
    });
    expect(env.bridge.disk.get("settings.json")?.history).toMatchObject([
      { text: "kept words", wasPolished: false },
    ]);
  });

  it("a transcript without words is never pasted nor kept in the history", async () => {
    const env = await setupController({ stored: { keepHistory: true } });
    env.bridge.on("process_audio", () => " ");
    await dictate(env);
    expect(env.bridge.argsOf("inject_text")).toEqual([]);
    expect(env.bridge.disk.get("settings.json")?.history ?? []).toEqual([]);
    expect(env.controller.getState().error).toMatchObject({ canRetry: false });
  });
});

describe("DictationController overlay band", () => {
  const ended = (env: Env) =>
    env.bridge.calls.filter((c) => c.cmd === "set_overlay_topmost").map((c) => c.args);

  it.each([
    { ending: "the result", fault: null, shows: { displayText: "hello, world." } },
    { ending: "an error", fault: "process_audio", shows: { displayText: "" } },
    {
      ending: "the Paste Failed notice",
      fault: "inject_text",
      shows: { injectionNote: INJECTION_NOTE },
    },
  ])(
    "stays above the other windows while $ending shows, then lets them cover it",
    async ({ fault, shows }) => {
      const env = await setupController();
      env.bridge.on("process_audio", () => {
        if (fault === "process_audio") throw "Request failed: network error";
        return "hello comma world period";
      });
      if (fault === "inject_text")
        env.bridge.on("inject_text", () => {
          throw "no keyboard";
        });
      await dictate(env);
      expect(env.controller.getState()).toMatchObject({ processing: false, ...shows });
      await vi.advanceTimersByTimeAsync(RESULT_ABOVE_MS - 1);
      expect(ended(env)).toEqual([]);
      await vi.advanceTimersByTimeAsync(1);
      expect(ended(env)).toEqual([{ topmost: false }]);
    },
  );

  it("a dictation started while the result shows keeps the overlay above", async () => {
    const env = await setupController();
    env.bridge.on("process_audio", () => "first");
    await dictate(env);
    await vi.advanceTimersByTimeAsync(RESULT_ABOVE_MS - 100);
    await press(env);
    await vi.advanceTimersByTimeAsync(RESULT_ABOVE_MS * 2);
    expect(env.controller.getState().recording).toBe(true);
    expect(ended(env)).toEqual([]);
  });
});

describe("DictationController errors", () => {
  it.each([
    [
      'API Error: {"error":{"message":"Invalid API Key","code":"invalid_api_key"}}',
      "Invalid API key. Please check your settings.",
      true,
    ],
    [
      "Request failed: network error: Connection refused",
      "Can't connect to internet. Check your connection.",
      true,
    ],
    ["No audio recorded", "No speech detected. Try speaking louder.", false],
    [
      `API Error: Incorrect API key provided: ${FAKE_KEY}`,
      "Invalid API key. Please check your settings.",
      true,
    ],
  ])("%s → %s", async (failure, message, canRetry) => {
    const env = await setupController();
    env.bridge.on("process_audio", () => {
      throw failure;
    });
    await dictate(env);
    expect(env.controller.getState()).toMatchObject({
      error: { message, canRetry },
      displayText: "",
      processing: false,
      elapsedSeconds: 0,
    });
    expect(errors).toHaveBeenCalledWith("Transcription failed:", expect.any(String));
  });

  it("counts a rate limit down from 20 s, then offers Retry, which sends the take again", async () => {
    const env = await setupController();
    env.bridge.on("process_audio", () => {
      throw 'API Error: {"error":{"message":"Rate limit reached for model `whisper-large-v3-turbo`","code":"rate_limit_exceeded"}}';
    });
    await dictate(env);
    const error = () => env.controller.getState().error;
    const detail = "Rate limit reached for model `whisper-large-v3-turbo`";
    expect(error()).toEqual({
      message: "Rate limited. Please wait a moment.",
      canRetry: false,
      retryAfter: 20,
      detail,
    });
    await vi.advanceTimersByTimeAsync(3000);
    expect(error()?.retryAfter).toBe(17);
    await vi.advanceTimersByTimeAsync(16_000);
    expect(error()?.retryAfter).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(error()).toEqual({ message: "Ready to retry", canRetry: true, detail });

    env.bridge.calls.length = 0;
    env.bridge.on("process_audio", () => "second try");
    await env.controller.retry();
    expect(env.bridge.coreCommands()).toEqual([
      ...Array(3).fill("get_provider_api_key"), // a key mended meanwhile is read
      "set_overlay_topmost",
      "process_audio",
      "inject_text",
    ]);
    expect(env.controller.getState()).toMatchObject({ recording: false, error: null });
  });

  it("Retry after a failed upload sends the same take, also after a recording in between", async () => {
    const env = await setupController({ stored: { keepHistory: true } });
    let uploads = 0;
    env.bridge.on("process_audio", () => {
      uploads += 1;
      if (uploads === 1) throw "Request failed: network error: Connection reset by peer";
      return "kept words";
    });
    await dictate(env, 4);
    expect(env.controller.getState().error).toEqual({
      message: "Can't connect to internet. Check your connection.",
      canRetry: true,
    });

    env.bridge.calls.length = 0;
    await vi.advanceTimersByTimeAsync(5000);
    await env.controller.retry();
    expect(env.bridge.coreCommands()).toEqual([
      "set_overlay_topmost",
      ...Array(3).fill("get_provider_api_key"), // a key mended meanwhile is read
      "set_overlay_topmost",
      "process_audio",
      "inject_text",
    ]);
    // The error had shown long enough to be covered; the resend raises the overlay again.
    expect(env.bridge.argsOf("set_overlay_topmost")).toEqual([
      { topmost: false },
      { topmost: true },
    ]);
    expect(env.bridge.argsOf("inject_text")).toEqual([{ text: "kept words", method: "automatic" }]);
    expect(env.controller.getState()).toMatchObject({
      recording: false,
      processing: false,
      error: null,
      lastOutput: "kept words",
    });
    expect(env.bridge.disk.get("settings.json")?.history).toMatchObject([
      { text: "kept words", duration: 4 },
    ]);
    expect(env.sounds.playStopSound).toHaveBeenCalledTimes(1);

    // Once the take went through, or a new recording started, Retry records afresh.
    const retryRecords = async () => {
      env.bridge.calls.length = 0;
      await env.controller.retry();
      expect(env.bridge.coreCommands()).toEqual(["set_overlay_topmost", "start_recording"]);
      await press(env, "escape-pressed");
    };
    await retryRecords();
    env.bridge.on("process_audio", () => {
      throw "Request failed: network error";
    });
    await dictate(env);
    await press(env); // a new recording, cancelled: the failed take is still kept
    expect(env.controller.getState().error).toBeNull();
    await press(env, "escape-pressed");
    expect(env.controller.getState().error).toMatchObject({ canRetry: true });
    env.bridge.on("process_audio", () => "kept again");
    env.bridge.calls.length = 0;
    await env.controller.retry();
    expect(env.bridge.argsOf("inject_text")).toEqual([{ text: "kept again", method: "automatic" }]);
    await retryRecords(); // delivered: nothing is kept any more
  });

  it("stops the countdown once its error is gone", async () => {
    const env = await setupController();
    env.bridge.on("process_audio", () => {
      throw "429";
    });
    await dictate(env);
    await vi.advanceTimersByTimeAsync(5000);
    await press(env); // a new recording clears the error
    expect(env.controller.getState().error).toBeNull();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(env.controller.getState().error).toBeNull();
  });
});

describe("DictationController delivery", () => {
  it("explains the desktop's consent dialog while it is open, and only then", async () => {
    const env = await setupController({ stored: { keepHistory: true } });
    env.bridge.on("get_desktop_session", () => ({ desktop: "gnome", hotkeys: "desktop-binding" }));
    env.bridge.on("process_audio", () => "text one");
    // A desktop that grants at once: no note.
    env.bridge.on("inject_text", () => {
      env.bridge.emit("paste-consent-requested");
      return null;
    });
    await dictate(env);
    await vi.advanceTimersByTimeAsync(500);
    expect(env.controller.getState().consentNote).toBeNull();

    // GNOME's dialog: the note stays while the user reads it, and goes with the answer.
    const answered = deferred<null>();
    env.bridge.on("inject_text", () => {
      env.bridge.emit("paste-consent-requested");
      return answered.promise;
    });
    await dictate(env);
    await vi.advanceTimersByTimeAsync(200);
    expect(env.controller.getState().consentNote).toBe(GNOME_CONSENT_NOTE);
    answered.reject("Failed to type text: The desktop did not allow Sonorix to type: declined");
    await settle();
    expect(env.controller.getState()).toMatchObject({
      consentNote: null,
      injectionNote: INJECTION_NOTE,
      displayText: "text one",
    });
    expect(env.clipboard).toEqual(["text one"]);
  });

  it.each([
    [false, ["fallback"]],
    [true, ["auto-copy"]],
  ])(
    "injection fails with autoCopy %s: notice, clipboard once, lastOutput kept",
    async (autoCopy) => {
      const env = await setupController({ stored: { autoCopy, keepHistory: true } });
      env.bridge.on("process_audio", () => "text one");
      env.bridge.on("inject_text", () => {
        throw "Failed to type text: no display";
      });
      await dictate(env);
      expect(env.clipboard).toEqual(["text one"]);
      expect(env.controller.getState()).toMatchObject({
        injectionNote: INJECTION_NOTE,
        copyStatus: "copied",
        lastOutput: "",
        error: null,
      });
      expect(errors).toHaveBeenCalledWith(
        "[CRITICAL] Injection failed:",
        "Failed to type text: no display",
      );
      const history = env.bridge.disk.get("settings.json")?.history as { text: string }[];
      expect(history.map((r) => r.text)).toEqual(["text one"]);
      await vi.advanceTimersByTimeAsync(2000);
      expect(env.controller.getState()).toMatchObject({
        copyStatus: "idle",
        injectionNote: INJECTION_NOTE,
      });
      await vi.advanceTimersByTimeAsync(1000);
      expect(env.controller.getState().injectionNote).toBeNull();
    },
  );

  it("copies the shown text, then hides the window a second later", async () => {
    const env = await setupController();
    env.bridge.on("process_audio", () => "shown");
    await dictate(env);
    env.bridge.calls.length = 0;
    await env.controller.copyDisplayedText();
    expect(env.clipboard).toEqual(["shown"]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(env.bridge.names()).toEqual(["plugin:window|hide"]);
    expect(env.controller.getState()).toMatchObject({ visible: false, copyStatus: "copied" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(env.controller.getState().copyStatus).toBe("idle");
    await press(env, "open-history");
    expect(env.bridge.names()).toEqual([
      "plugin:window|hide",
      "plugin:window|show",
      "plugin:window|set_focus",
    ]);
    expect(env.controller.getState()).toMatchObject({ visible: true, historyOpen: true });
  });
});

describe("DictationController events", () => {
  it("scales the level, toggles polish and opens the settings from the tray", async () => {
    const env = await setupController();
    env.bridge.emit("audio-level", 0.1);
    expect(env.controller.getState().level).toBeCloseTo(0.5);
    env.bridge.emit("audio-level", 0.4);
    expect(env.controller.getState().level).toBe(1);

    await press(env, "toggle-polish");
    expect(env.settings.getState().polishEnabled).toBe(true);
    expect(env.bridge.disk.get("settings.json")?.polishEnabled).toBe(true);

    await press(env, "open-settings");
    expect(env.bridge.names((c) => c.startsWith("plugin:window"))).toEqual([
      "plugin:window|show",
      "plugin:window|set_focus",
    ]);
    expect(env.controller.getState()).toMatchObject({ settingsOpen: true, visible: true });
  });

  it("during the first-run wizard the tray and a second start bring the wizard forward as it is", async () => {
    const env = await setupController({ stored: { hasCompletedOnboarding: false } });
    await press(env, "open-settings");
    await press(env, "open-history");
    expect(env.bridge.names((c) => c.startsWith("plugin:window"))).toEqual([
      "plugin:window|show",
      "plugin:window|set_focus",
      "plugin:window|show",
      "plugin:window|set_focus",
    ]);
    expect(env.controller.getState()).toMatchObject({
      settingsOpen: false,
      historyOpen: false,
      visible: true,
    });
  });

  it("drops every subscription when disposed", async () => {
    const env = await setupController();
    env.controller.dispose();
    await press(env);
    env.bridge.emit("audio-level", 0.2);
    expect(env.bridge.calls).toEqual([]);
    expect(env.controller.getState().level).toBe(0);
  });
});
