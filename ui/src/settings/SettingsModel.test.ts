import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { addHistoryRecord } from "../history/historyStore";
import { FakeBridge } from "../test/fakeBridge";
import { FAKE_KEY, setupSettings } from "../test/helpers";
import { SettingsModel } from "./SettingsModel";
import { DEFAULT_SETTINGS } from "./settingsDefaults";
import { SettingsFile } from "./settingsFile";

let log: ReturnType<typeof vi.spyOn>;
let errors: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  log = vi.spyOn(console, "log").mockImplementation(() => {});
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  const everything = JSON.stringify([...log.mock.calls, ...errors.mock.calls]);
  expect(everything).not.toContain(FAKE_KEY);
});

describe("SettingsModel load", () => {
  it("starts with the defaults, no keys and isLoading", () => {
    new FakeBridge();
    const state = new SettingsModel(new SettingsFile()).getState();
    expect(state).toMatchObject({ ...DEFAULT_SETTINGS, apiKey: null, isLoading: true });
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ["empty file", {}, { ...DEFAULT_SETTINGS }],
    ["empty language stays empty", { language: "" }, { language: "" }],
    ["missing language", { language: null }, { language: "en" }],
    ["stored language", { language: "de" }, { language: "de" }],
    ["intensity 0 stays", { polishIntensity: 0 }, { polishIntensity: 0 }],
    ["missing intensity", {}, { polishIntensity: 50 }],
    ["maxDuration 0", { maxDuration: 0 }, { maxDuration: 300 }],
    ["maxDuration stored", { maxDuration: 90 }, { maxDuration: 90 }],
    ["feedback missing", {}, { audioFeedbackEnabled: true }],
    ["feedback false", { audioFeedbackEnabled: false }, { audioFeedbackEnabled: false }],
    ["feedback not exactly false", { audioFeedbackEnabled: 0 }, { audioFeedbackEnabled: true }],
    ["volume 0 stays", { audioFeedbackVolume: 0 }, { audioFeedbackVolume: 0 }],
    ["volume missing", {}, { audioFeedbackVolume: 0.5 }],
    ["volume above 1 stays", { audioFeedbackVolume: 1.5 }, { audioFeedbackVolume: 1.5 }],
    ["hotkey mode missing", {}, { hotkeyMode: "toggle" }],
    ["hotkey mode hold", { hotkeyMode: "hold" }, { hotkeyMode: "hold" }],
    ["hotkey mode unknown", { hotkeyMode: "press" }, { hotkeyMode: "toggle" }],
    ["paste method missing", {}, { pasteMethod: "automatic" }],
    ["paste method stored", { pasteMethod: "control-shift-v" }, { pasteMethod: "control-shift-v" }],
    ["paste method unknown", { pasteMethod: "ctrl+v" }, { pasteMethod: "automatic" }],
    ["lists missing", {}, { vocabulary: [], replacements: [] }],
    [
      "lists that are not lists",
      { vocabulary: "Sonorix", replacements: { from: "a", to: "b" } },
      { vocabulary: [], replacements: [] },
    ],
    [
      "empty texts take defaults",
      { apiProvider: "", sttModel: "", polishPreset: "", hotkey: "", theme: "", audioDevice: "" },
      {
        apiProvider: "groq",
        sttModel: "whisper-large-v3-turbo",
        polishPreset: "Default (Balanced)",
        hotkey: "Ctrl+Space",
        theme: "dark",
        audioDevice: "default",
      },
    ],
    [
      "under Custom an empty or missing model is the server's default",
      { apiProvider: "custom", sttModel: "" },
      { apiProvider: "custom", sttModel: "whisper" },
    ],
    ["under Custom, missing", { apiProvider: "custom" }, { sttModel: "whisper" }],
    [
      "flags as stored",
      {
        polishEnabled: true,
        autoCopy: true,
        keepHistory: true,
        startOnBoot: true,
        hasCompletedOnboarding: true,
      },
      {
        polishEnabled: true,
        autoCopy: true,
        keepHistory: true,
        startOnBoot: true,
        hasCompletedOnboarding: true,
      },
    ],
    [
      "a file from before the custom server's keys",
      { apiProvider: "custom", sttModel: "whisper" },
      {
        customServerUrl: "http://localhost:11434/v1",
        customPolishModel: "llama3",
        customPlainKeyAllowedFor: "",
      },
    ],
    [
      "the custom server's keys as stored; empty ones take defaults",
      { customServerUrl: "", customPolishModel: "", customPlainKeyAllowedFor: "" },
      {
        customServerUrl: "http://localhost:11434/v1",
        customPolishModel: "llama3",
        customPlainKeyAllowedFor: "",
      },
    ],
    [
      "the custom server's keys stored",
      {
        customServerUrl: "http://speech.lan:8080/v1",
        customPolishModel: "qwen2.5",
        customPlainKeyAllowedFor: "http://speech.lan:8080/v1",
      },
      {
        customServerUrl: "http://speech.lan:8080/v1",
        customPolishModel: "qwen2.5",
        customPlainKeyAllowedFor: "http://speech.lan:8080/v1",
      },
    ],
    [
      "a file from before the models on this computer",
      { apiProvider: "groq" },
      { localModel: "ggml-base.en.bin", customServerSet: false },
    ],
    [
      "on this computer, with its model stored",
      { apiProvider: "local", localModel: "ggml-small.bin" },
      { apiProvider: "local", localModel: "ggml-small.bin", apiKey: null },
    ],
    [
      "an empty or wrongly typed model takes the default",
      { apiProvider: "local", localModel: "" },
      { apiProvider: "local", localModel: "ggml-base.en.bin" },
    ],
    ["a model that is not a text", { localModel: 3 }, { localModel: "ggml-base.en.bin" }],
    [
      "a custom server address the user wrote",
      { customServerUrl: "http://localhost:11434/v1" },
      { customServerSet: true },
    ],
    ["an empty custom server address", { customServerUrl: "  " }, { customServerSet: false }],
    [
      "stored texts",
      { apiProvider: "custom", sttModel: "whisper", polishPreset: "Casual", audioDevice: "USB" },
      { apiProvider: "custom", sttModel: "whisper", polishPreset: "Casual", audioDevice: "USB" },
    ],
  ])("%s", async (_name, stored, expected) => {
    const { settings } = await setupSettings({ stored });
    expect(settings.getState()).toMatchObject({ ...expected, isLoading: false });
  });

  it("reads the settings in order, then the three keys, and logs ticks only", async () => {
    const { bridge, settings } = await setupSettings({ keys: { groq: FAKE_KEY } });
    const gets = bridge.argsOf("plugin:store|get").map((a) => a.key);
    expect(gets).toEqual([
      "hotkey",
      "language",
      "theme",
      "polishEnabled",
      "audioDevice",
      "polishPreset",
      "polishIntensity",
      "maxDuration",
      "startOnBoot",
      "keepHistory",
      "autoCopy",
      "apiProvider",
      "sttModel",
      "audioFeedbackEnabled",
      "audioFeedbackVolume",
      "hasCompletedOnboarding",
      "hotkeyMode",
      "vocabulary",
      "replacements",
      "pasteMethod",
      "programPasteMethods",
      "customServerUrl",
      "customPolishModel",
      "customPlainKeyAllowedFor",
      "localModel",
    ]);
    expect(bridge.argsOf("get_provider_api_key")).toEqual([
      { name: "groq" },
      { name: "openai" },
      { name: "custom" },
    ]);
    expect(log).toHaveBeenCalledWith(
      "[DEBUG] Loaded provider keys from keyring: groq:✓ openai:✗ custom:✗",
    );
    expect(settings.getState().groqApiKey).toBe(FAKE_KEY);
  });

  it("keeps every default when a key lookup fails, and ends loading", async () => {
    const bridge = new FakeBridge();
    bridge.seed("settings.json", { language: "de", hasCompletedOnboarding: true });
    bridge.on("get_provider_api_key", ({ name }) => {
      if (name === "openai") throw "The name org.freedesktop.secrets was not provided";
      return FAKE_KEY;
    });
    const settings = new SettingsModel(new SettingsFile());
    await settings.loadSettings();
    expect(settings.getState()).toMatchObject({
      ...DEFAULT_SETTINGS,
      groqApiKey: null,
      apiKey: null,
      isLoading: false,
    });
    expect(errors).toHaveBeenCalledWith(
      "Failed to load settings:",
      "The name org.freedesktop.secrets was not provided",
    );
  });
});

describe("vocabulary and replacements", () => {
  let warnings: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    warnings = vi.spyOn(console, "warn").mockImplementation(() => {});
  });

  it("loads the usable terms trimmed, in order, and logs each dropped one briefly", async () => {
    const tooLong = "x".repeat(101);
    const { settings } = await setupSettings({
      stored: {
        vocabulary: [
          "  Sonorix ",
          "",
          tooLong,
          "two\nlines",
          42,
          "SONORIX",
          "Nguyễn",
          "y".repeat(100),
        ],
      },
    });
    expect(settings.getState().vocabulary).toEqual(["Sonorix", "Nguyễn", "y".repeat(100)]);
    expect(warnings.mock.calls).toEqual([
      ["Dropped vocabulary term 2: Enter a term."],
      ["Dropped vocabulary term 3: Terms are at most 100 characters."],
      ["Dropped vocabulary term 4: Terms are a single line."],
      ["Dropped vocabulary term 5: Not a text."],
      ["Dropped vocabulary term 6: Already in the list."],
    ]);
  });

  it("loads the usable rules as written, in order, and logs each dropped one briefly", async () => {
    const { settings } = await setupSettings({
      stored: {
        replacements: [
          { from: "teh", to: "the" },
          { from: " ", to: "x" },
          { from: "a" },
          "b",
          null,
          { from: "node js", to: "", note: "extra" },
        ],
      },
    });
    expect(settings.getState().replacements).toEqual([
      { from: "teh", to: "the" },
      { from: "node js", to: "" },
    ]);
    expect(warnings.mock.calls).toEqual([
      ["Dropped replacement 2: nothing to replace"],
      ["Dropped replacement 3: from or to is not a text"],
      ["Dropped replacement 4: not a rule"],
      ["Dropped replacement 5: not a rule"],
    ]);
  });

  it("adds terms trimmed and refuses empty, long and repeated ones; removes; saves each", async () => {
    const { settings, bridge } = await setupSettings({ stored: { vocabulary: ["Sonorix"] } });
    const saved = () => bridge.disk.get("settings.json")?.vocabulary;
    await Promise.all([settings.addVocabularyTerm(" Nguyễn "), settings.addVocabularyTerm("c++")]);
    for (const refused of ["  ", "z".repeat(101), "sonorix", "NGUYỄN"]) {
      await settings.addVocabularyTerm(refused);
    }
    expect(settings.getState().vocabulary).toEqual(["Sonorix", "Nguyễn", "c++"]);
    expect(saved()).toEqual(["Sonorix", "Nguyễn", "c++"]);
    await settings.removeVocabularyTerm("Sonorix");
    expect(saved()).toEqual(["Nguyễn", "c++"]);
  });

  it("adds, edits and removes rules by place, trimmed, never one with nothing to replace", async () => {
    const { settings, bridge } = await setupSettings();
    const saved = () => bridge.disk.get("settings.json")?.replacements;
    await Promise.all([
      settings.addReplacement({ from: " teh ", to: " the " }),
      settings.addReplacement({ from: "gpt", to: "GPT" }),
      settings.addReplacement({ from: " ", to: "x" }),
    ]);
    expect(saved()).toEqual([
      { from: "teh", to: "the" },
      { from: "gpt", to: "GPT" },
    ]);
    await settings.editReplacement(1, { from: "chat gpt", to: "ChatGPT" });
    await settings.editReplacement(0, { from: "", to: "lost" });
    await settings.editReplacement(5, { from: "nowhere", to: "x" });
    expect(saved()).toEqual([
      { from: "teh", to: "the" },
      { from: "chat gpt", to: "ChatGPT" },
    ]);
    await settings.removeReplacement(0);
    expect(settings.getState().replacements).toEqual([{ from: "chat gpt", to: "ChatGPT" }]);
    expect(saved()).toEqual([{ from: "chat gpt", to: "ChatGPT" }]);
  });
});

describe("programs with their own paste keys", () => {
  it("loads the usable entries of an older or hand-edited file, and none where it has none", async () => {
    const warnings = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { settings } = await setupSettings({
      stored: {
        programPasteMethods: [
          { program: " Emacs ", method: "control-v" },
          { program: "XTerm", method: "ctrl+v" },
          { program: "", method: "type" },
          { program: "emacs", method: "type" },
          "Mousepad",
          { program: "org.gnu.emacs", method: "shift-insert" },
        ],
      },
    });
    expect(settings.getState().programPasteMethods).toEqual([
      { program: "Emacs", method: "control-v" },
      { program: "org.gnu.emacs", method: "shift-insert" },
    ]);
    expect(warnings.mock.calls).toEqual([
      ["Dropped program paste method 2: no known paste method"],
      ["Dropped program paste method 3: no program name"],
      ["Dropped program paste method 4: the program is listed already"],
      ["Dropped program paste method 5: not a program"],
    ]);
    for (const stored of [{}, { programPasteMethods: "Emacs" }]) {
      const { settings: fresh } = await setupSettings({ stored });
      expect(fresh.getState().programPasteMethods).toEqual([]);
    }
  });

  it("adds a program once, whatever its case, changes its method in place, and removes it", async () => {
    const { settings, bridge } = await setupSettings();
    const saved = () => bridge.disk.get("settings.json")?.programPasteMethods;
    await settings.setProgramPasteMethod("Emacs", "shift-insert");
    await settings.setProgramPasteMethod("XTerm", "type");
    await settings.setProgramPasteMethod("emacs", "control-v");
    await settings.setProgramPasteMethod("  ", "type");
    expect(saved()).toEqual([
      { program: "Emacs", method: "control-v" },
      { program: "XTerm", method: "type" },
    ]);
    await settings.removeProgramPasteMethod("EMACS");
    expect(saved()).toEqual([{ program: "XTerm", method: "type" }]);
  });
});

describe("active key", () => {
  it.each<[string, SetupKeys, string | null]>([
    ["groq", { groq: "g-key", openai: "o-key" }, "g-key"],
    ["openai", { groq: "g-key", openai: "o-key" }, "o-key"],
    ["openai", { groq: "g-key" }, null],
    ["custom", { custom: "c-key" }, "c-key"],
    ["azure", { groq: "g-key" }, null],
    ["local", { groq: "g-key", custom: "c-key" }, null],
  ])("provider %s with keys %j → %s", async (apiProvider, keys, expected) => {
    const { settings } = await setupSettings({ stored: { apiProvider }, keys });
    expect(settings.getState().apiKey).toBe(expected);
    expect(settings.getActiveApiKey()).toBe(expected);
    expect(settings.needsApiKey()).toBe(apiProvider !== "local");
  });

  it("counts the custom server as set once its address is written, not from the default", async () => {
    const { settings, bridge } = await setupSettings({ stored: { apiProvider: "local" } });
    expect(settings.getState()).toMatchObject({
      customServerUrl: "http://localhost:11434/v1",
      customServerSet: false,
    });
    await settings.setSetting("customServerUrl", "http://localhost:8080/v1");
    expect(settings.getState().customServerSet).toBe(true);
    expect(bridge.disk.get("settings.json")).toMatchObject({
      customServerUrl: "http://localhost:8080/v1",
    });
    await settings.setSetting("customServerUrl", "");
    expect(settings.getState().customServerSet).toBe(false);
  });

  it("follows a provider change at once and a saved provider key", async () => {
    const { settings, bridge } = await setupSettings({ keys: { groq: "g-key" } });
    await settings.setSetting("apiProvider", "openai");
    expect(settings.getState().apiKey).toBeNull();
    await settings.setProviderApiKey("openai", "o-key");
    expect(bridge.argsOf("set_provider_api_key")).toEqual([{ name: "openai", key: "o-key" }]);
    expect(settings.getState()).toMatchObject({ apiKey: "o-key", openaiApiKey: "o-key" });
    await settings.setSetting("apiProvider", "groq");
    expect(settings.getActiveApiKey()).toBe("g-key");
    await settings.setProviderApiKey("groq", "");
    expect(bridge.argsOf("set_provider_api_key")[1]).toEqual({ name: "groq", key: "" });
    expect(settings.getState()).toMatchObject({ apiKey: null, groqApiKey: null });
  });

  it("passes a failed key save on, unchanged fields, no key in the log", async () => {
    const { settings, bridge } = await setupSettings({ keys: { groq: "g-key" } });
    bridge.on("set_provider_api_key", () => {
      throw "Cannot create an item in a locked collection";
    });
    await expect(settings.setProviderApiKey("groq", FAKE_KEY)).rejects.toBe(
      "Cannot create an item in a locked collection",
    );
    expect(settings.getState().apiKey).toBe("g-key");
    expect(errors).toHaveBeenCalledWith(
      "Failed to save groq API key:",
      "Cannot create an item in a locked collection",
    );
  });
});

type SetupKeys = Partial<Record<"groq" | "openai" | "custom", string>>;

describe("write-through", () => {
  it("changes the field first, then stores and saves, one save per change", async () => {
    const { settings, bridge } = await setupSettings();
    bridge.calls.length = 0;
    const seen: string[] = [];
    settings.subscribe(() =>
      seen.push(`${settings.getState().apiProvider} after ${bridge.calls.length} calls`),
    );
    await settings.setSetting("apiProvider", "openai");
    await settings.setSetting("sttModel", "whisper-1");
    expect(seen[0]).toBe("openai after 0 calls");
    expect(bridge.calls).toEqual([
      {
        cmd: "plugin:store|set",
        args: { path: "settings.json", key: "apiProvider", value: "openai" },
      },
      { cmd: "plugin:store|save", args: { path: "settings.json" } },
      {
        cmd: "plugin:store|set",
        args: { path: "settings.json", key: "sttModel", value: "whisper-1" },
      },
      { cmd: "plugin:store|save", args: { path: "settings.json" } },
    ]);
  });

  it("history and settings saves never drop each other's members", async () => {
    const { settings, bridge, file } = await setupSettings({
      stored: {
        history: [{ text: "old", timestamp: 1, duration: 2, wasPolished: false, id: "x" }],
      },
    });
    await Promise.all([
      settings.setSetting("autoCopy", true),
      addHistoryRecord({ text: "new", timestamp: 2, duration: 3, wasPolished: true }, file),
      settings.setKeepHistory(true),
    ]);
    await settings.completeOnboarding();
    const saved = bridge.disk.get("settings.json")!;
    expect(saved).toMatchObject({
      autoCopy: true,
      keepHistory: true,
      hasCompletedOnboarding: true,
    });
    expect((saved.history as { text: string }[]).map((r) => r.text)).toEqual(["new", "old"]);
    expect(Object.keys(saved)).not.toContain("apiKey");
  });

  it.each([
    ["the store cannot be opened", "plugin:store|load", false],
    ["the save fails", "plugin:store|save", true],
  ])("when %s the field keeps the %s value", async (_name, failing, keepsNew) => {
    const bridge = new FakeBridge();
    const settings = new SettingsModel(new SettingsFile());
    bridge.on(failing, () => {
      throw "disk full";
    });
    await settings.setSetting("polishEnabled", true);
    await settings.setStartOnBoot(true);
    expect(settings.getState().polishEnabled).toBe(keepsNew);
    expect(errors).toHaveBeenCalledWith("Failed to save setting polishEnabled:", "disk full");
    expect(errors).toHaveBeenCalledWith("Failed to save startOnBoot:", "disk full");
  });
});
