import { CoreCommand, invoke, type JsonValue } from "../bridge";
import {
  activeKeyFor,
  isProviderId,
  keyFieldOf,
  needsApiKey,
  PROVIDERS,
  type ProviderKeys,
} from "./activeKey";
import { sameProgram, type PasteMethod } from "./pasteMethods";
import { cleanReplacement, type Replacement } from "./replacementRules";
import {
  applyLoadRules,
  DEFAULT_SETTINGS,
  LOAD_ORDER,
  type PersistedSettings,
  type SettingKey,
} from "./settingsDefaults";
import { settingsFile as sharedSettingsFile, type SettingsFile } from "./settingsFile";
import { termRefusal } from "./vocabularyTerms";

export interface SettingsState extends PersistedSettings, ProviderKeys {
  /** The key every transcription and polish request uses. */
  apiKey: string | null;
  /** True until the load has finished, successfully or not. */
  isLoading: boolean;
  /**
   * The user has given the custom server an address: the settings file holds one (it is written
   * only from the Custom address field and the wizard's Custom step), not just the default.
   */
  customServerSet: boolean;
}

export function initialSettingsState(): SettingsState {
  return {
    ...DEFAULT_SETTINGS,
    groqApiKey: null,
    openaiApiKey: null,
    customApiKey: null,
    apiKey: null,
    isLoading: true,
    customServerSet: false,
  };
}

const addressWritten = (stored: JsonValue | undefined) =>
  typeof stored === "string" && stored.trim() !== "";

/** Every provider's key, as the key store holds it now. */
async function readProviderKeys(): Promise<ProviderKeys> {
  const keys: ProviderKeys = { groqApiKey: null, openaiApiKey: null, customApiKey: null };
  for (const provider of PROVIDERS) {
    keys[keyFieldOf(provider)] = await invoke<string | null>(CoreCommand.getProviderApiKey, {
      name: provider,
    });
  }
  return keys;
}

/**
 * The interface's settings: defaults, the load from "settings.json" and the key store, and
 * write-through of every change. Readers that run later (timers, event handlers) call
 * getState() at the moment of use.
 */
export class SettingsModel {
  private state: SettingsState = initialSettingsState();
  private readonly listeners = new Set<() => void>();

  constructor(private readonly file: SettingsFile = sharedSettingsFile) {}

  getState = (): SettingsState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(patch: Partial<SettingsState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  async loadSettings(): Promise<void> {
    try {
      const store = await this.file.open();
      const stored: Partial<Record<SettingKey, JsonValue>> = {};
      for (const key of LOAD_ORDER) stored[key] = await store.get(key);
      const keys = await readProviderKeys();
      const marks = PROVIDERS.map((p) => `${p}:${keys[keyFieldOf(p)] ? "✓" : "✗"}`).join(" ");
      console.log(`[DEBUG] Loaded provider keys from keyring: ${marks}`);
      const settings = applyLoadRules(stored);
      this.update({
        ...settings,
        ...keys,
        apiKey: activeKeyFor(settings.apiProvider, keys),
        isLoading: false,
        customServerSet: addressWritten(stored.customServerUrl),
      });
    } catch (error) {
      console.error("Failed to load settings:", error);
      this.update({ isLoading: false });
    }
  }

  /**
   * Reads the providers' keys from the key store again — a keyring locked at start may have been
   * unlocked since — and returns the active key. A failed read keeps the keys known.
   */
  async reloadProviderKeys(): Promise<string | null> {
    try {
      const keys = await readProviderKeys();
      this.update({ ...keys, apiKey: activeKeyFor(this.state.apiProvider, keys) });
    } catch (error) {
      console.error("Failed to read the API keys:", error);
    }
    return this.getActiveApiKey();
  }

  setSetting<K extends SettingKey>(key: K, value: PersistedSettings[K]): Promise<void> {
    return this.writeThrough(key, value, `Failed to save setting ${key}:`);
  }

  setStartOnBoot(value: boolean): Promise<void> {
    return this.writeThrough("startOnBoot", value, "Failed to save startOnBoot:");
  }

  setKeepHistory(value: boolean): Promise<void> {
    return this.writeThrough("keepHistory", value, "Failed to save keepHistory:");
  }

  completeOnboarding(): Promise<void> {
    return this.writeThrough("hasCompletedOnboarding", true, "Failed to save onboarding status:");
  }

  /** Adds a term at the end of the vocabulary, trimmed; a term the list refuses is left out. */
  addVocabularyTerm(text: string): Promise<void> {
    return this.writeChange(
      "vocabulary",
      (terms) => (termRefusal(text, terms) ? terms : [...terms, text.trim()]),
      "Failed to save vocabulary:",
    );
  }

  removeVocabularyTerm(term: string): Promise<void> {
    return this.writeChange(
      "vocabulary",
      (terms) => terms.filter((known) => known !== term),
      "Failed to save vocabulary:",
    );
  }

  /** Adds a rule after the others, trimmed; a rule with nothing to replace is left out. */
  addReplacement(rule: Replacement): Promise<void> {
    const clean = cleanReplacement(rule);
    return this.writeChange(
      "replacements",
      (rules) => (clean ? [...rules, clean] : rules),
      "Failed to save replacements:",
    );
  }

  /**
   * Puts `rule`, trimmed, in the place of the rule at `index`; a rule with nothing to replace
   * is not taken.
   */
  editReplacement(index: number, rule: Replacement): Promise<void> {
    const clean = cleanReplacement(rule);
    return this.writeChange(
      "replacements",
      (rules) =>
        clean && index >= 0 && index < rules.length
          ? rules.map((known, at) => (at === index ? clean : known))
          : rules,
      "Failed to save replacements:",
    );
  }

  removeReplacement(index: number): Promise<void> {
    return this.writeChange(
      "replacements",
      (rules) => rules.filter((_, at) => at !== index),
      "Failed to save replacements:",
    );
  }

  /**
   * Gives a program a paste method of its own, in place of the one it had; a new program goes
   * after the others.
   */
  setProgramPasteMethod(program: string, method: PasteMethod): Promise<void> {
    const name = program.trim();
    return this.writeChange(
      "programPasteMethods",
      (programs) => {
        if (name === "") return programs;
        if (!programs.some((known) => sameProgram(known.program, name)))
          return [...programs, { program: name, method }];
        return programs.map((known) =>
          sameProgram(known.program, name) ? { ...known, method } : known,
        );
      },
      "Failed to save the programs' paste methods:",
    );
  }

  /** The program pastes with the method for every program again. */
  removeProgramPasteMethod(program: string): Promise<void> {
    return this.writeChange(
      "programPasteMethods",
      (programs) => programs.filter((known) => !sameProgram(known.program, program)),
      "Failed to save the programs' paste methods:",
    );
  }

  private writeThrough<K extends SettingKey>(
    key: K,
    value: PersistedSettings[K],
    failureMessage: string,
  ): Promise<void> {
    return this.writeChange(key, () => value, failureMessage);
  }

  // The field changes as soon as the store is open, so views show the new value at once; then
  // the member is stored and the whole file saved. The new value is worked out from the field
  // as it is at that moment, so changes made in quick succession all count.
  private async writeChange<K extends SettingKey>(
    key: K,
    change: (current: PersistedSettings[K]) => PersistedSettings[K],
    failureMessage: string,
  ): Promise<void> {
    try {
      const store = await this.file.open();
      const value = change(this.state[key]);
      const patch: Partial<SettingsState> = { [key]: value };
      if (key === "apiProvider") patch.apiKey = activeKeyFor(value as string, this.state);
      if (key === "customServerUrl") patch.customServerSet = addressWritten(value as JsonValue);
      this.update(patch);
      await store.set(key, value);
      await store.save();
    } catch (error) {
      console.error(failureMessage, error);
    }
  }

  /** Stores a provider's key in the key store; it becomes the active key at once. */
  async setProviderApiKey(provider: string, key?: string | null): Promise<void> {
    const text = key ?? "";
    try {
      await invoke<null>(CoreCommand.setProviderApiKey, { name: provider, key: text });
    } catch (error) {
      console.error(`Failed to save ${provider} API key:`, error);
      throw error;
    }
    const value = text === "" ? null : text;
    const patch: Partial<SettingsState> = { apiKey: value };
    if (isProviderId(provider)) patch[keyFieldOf(provider)] = value;
    this.update(patch);
  }

  /** False under "On this computer", where dictation needs no key. */
  needsApiKey(): boolean {
    return needsApiKey(this.state.apiProvider);
  }

  getActiveApiKey(): string | null {
    const { apiProvider } = this.state;
    return isProviderId(apiProvider) ? activeKeyFor(apiProvider, this.state) : this.state.apiKey;
  }

  /** The single-slot key commands; no view uses them. */
  async setApiKey(key: string | null): Promise<void> {
    try {
      if (key) await invoke<null>(CoreCommand.setApiKey, { key });
      else await invoke<null>(CoreCommand.deleteApiKey);
    } catch (error) {
      console.error("Failed to save API key:", error);
      throw error;
    }
    this.update({ apiKey: key });
  }

  async deleteApiKey(): Promise<void> {
    try {
      await invoke<null>(CoreCommand.deleteApiKey);
      this.update({ apiKey: null });
    } catch (error) {
      console.error("Failed to delete API key:", error);
    }
  }
}
