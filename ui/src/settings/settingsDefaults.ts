import type { JsonValue } from "../bridge";
import {
  isPasteMethod,
  loadProgramPasteMethods,
  type PasteMethod,
  type ProgramPasteMethod,
} from "./pasteMethods";
import { loadReplacements, type Replacement } from "./replacementRules";
import { loadVocabulary } from "./vocabularyTerms";

export { isPasteMethod, PASTE_METHODS, type PasteMethod } from "./pasteMethods";

/** "toggle": a press starts and the next stops; "hold": recording lasts while the key is down. */
export type HotkeyMode = "toggle" | "hold";

/** The settings kept in "settings.json", each under its own key. */
export interface PersistedSettings {
  apiProvider: string;
  sttModel: string;
  language: string;
  polishEnabled: boolean;
  polishPreset: string;
  polishIntensity: number;
  maxDuration: number;
  audioFeedbackEnabled: boolean;
  audioFeedbackVolume: number;
  autoCopy: boolean;
  keepHistory: boolean;
  startOnBoot: boolean;
  hasCompletedOnboarding: boolean;
  hotkey: string;
  hotkeyMode: HotkeyMode;
  theme: string;
  audioDevice: string;
  /** Names and terms the speech service should spell as written, in the user's order. */
  vocabulary: string[];
  /** Words or phrases replaced in every transcript, applied in order. */
  replacements: Replacement[];
  pasteMethod: PasteMethod;
  /** Programs that paste with a method of their own instead of `pasteMethod`. */
  programPasteMethods: ProgramPasteMethod[];
  /** The OpenAI-compatible base address of the user's own server (provider "custom"). */
  customServerUrl: string;
  /** The chat model that polishes on the user's own server. */
  customPolishModel: string;
  /** The one address to which the user let the key go over plain http; "" for none. */
  customPlainKeyAllowedFor: string;
  /** The model file that transcribes on this computer (provider "local"), a bare file name. */
  localModel: string;
}

export type SettingKey = keyof PersistedSettings;

export const DEFAULT_SETTINGS: Readonly<PersistedSettings> = {
  apiProvider: "groq",
  sttModel: "whisper-large-v3-turbo",
  language: "en",
  polishEnabled: false,
  polishPreset: "Default (Balanced)",
  polishIntensity: 50,
  maxDuration: 300,
  audioFeedbackEnabled: true,
  audioFeedbackVolume: 0.5,
  autoCopy: false,
  keepHistory: false,
  startOnBoot: false,
  hasCompletedOnboarding: false,
  hotkey: "Ctrl+Space",
  hotkeyMode: "toggle",
  theme: "dark",
  audioDevice: "default",
  vocabulary: [],
  replacements: [],
  pasteMethod: "automatic",
  programPasteMethods: [],
  customServerUrl: "http://localhost:11434/v1",
  customPolishModel: "llama3",
  customPlainKeyAllowedFor: "",
  localModel: "ggml-base.en.bin",
};

/** The order in which the loader reads the settings. */
export const LOAD_ORDER: readonly SettingKey[] = [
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
];

type Stored = JsonValue | undefined;

// A value of the wrong JSON type counts as missing.
const textOrDefault = (fallback: string) => (stored: Stored) =>
  typeof stored === "string" && stored !== "" ? stored : fallback;
const textKeepingEmpty = (fallback: string) => (stored: Stored) =>
  typeof stored === "string" ? stored : fallback;
const flagOffUnlessStored = (stored: Stored) => stored === true;
const numberOrDefault = (fallback: number) => (stored: Stored) =>
  typeof stored === "number" && Number.isFinite(stored) ? stored : fallback;
const nonZeroNumberOrDefault = (fallback: number) => (stored: Stored) =>
  typeof stored === "number" && Number.isFinite(stored) && stored !== 0 ? stored : fallback;

const LOAD_RULES: { [K in SettingKey]: (stored: Stored) => PersistedSettings[K] } = {
  apiProvider: textOrDefault(DEFAULT_SETTINGS.apiProvider),
  sttModel: textOrDefault(DEFAULT_SETTINGS.sttModel),
  language: textKeepingEmpty(DEFAULT_SETTINGS.language),
  polishEnabled: flagOffUnlessStored,
  polishPreset: textOrDefault(DEFAULT_SETTINGS.polishPreset),
  polishIntensity: numberOrDefault(DEFAULT_SETTINGS.polishIntensity),
  maxDuration: nonZeroNumberOrDefault(DEFAULT_SETTINGS.maxDuration),
  audioFeedbackEnabled: (stored) => stored !== false,
  audioFeedbackVolume: numberOrDefault(DEFAULT_SETTINGS.audioFeedbackVolume),
  autoCopy: flagOffUnlessStored,
  keepHistory: flagOffUnlessStored,
  startOnBoot: flagOffUnlessStored,
  hasCompletedOnboarding: flagOffUnlessStored,
  hotkey: textOrDefault(DEFAULT_SETTINGS.hotkey),
  hotkeyMode: (stored) => (stored === "hold" ? "hold" : "toggle"),
  theme: textOrDefault(DEFAULT_SETTINGS.theme),
  audioDevice: textOrDefault(DEFAULT_SETTINGS.audioDevice),
  vocabulary: loadVocabulary,
  replacements: loadReplacements,
  pasteMethod: (stored) => (isPasteMethod(stored) ? stored : "automatic"),
  programPasteMethods: loadProgramPasteMethods,
  customServerUrl: textOrDefault(DEFAULT_SETTINGS.customServerUrl),
  customPolishModel: textOrDefault(DEFAULT_SETTINGS.customPolishModel),
  customPlainKeyAllowedFor: textKeepingEmpty(DEFAULT_SETTINGS.customPlainKeyAllowedFor),
  localModel: textOrDefault(DEFAULT_SETTINGS.localModel),
};

/** The speech model of the user's own server when none is named. */
export const CUSTOM_DEFAULT_STT_MODEL = "whisper";

/** Turns the stored members (absent or null = missing) into settings by the load rules. */
export function applyLoadRules(stored: Partial<Record<SettingKey, Stored>>): PersistedSettings {
  const result = { ...DEFAULT_SETTINGS };
  for (const key of LOAD_ORDER) {
    (result as Record<SettingKey, unknown>)[key] = LOAD_RULES[key](stored[key] ?? undefined);
  }
  // Under Custom a missing model is the server's default, never another provider's model name.
  const namedModel = typeof stored.sttModel === "string" && stored.sttModel !== "";
  if (result.apiProvider === "custom" && !namedModel) result.sttModel = CUSTOM_DEFAULT_STT_MODEL;
  return result;
}
