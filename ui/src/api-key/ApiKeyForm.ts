import type { SettingsModel, SettingsState } from "../settings";
import { testConnection, type KeyStatus } from "./connectionTest";
import { customServerArguments } from "./serverAddress";

export interface ApiKeyFormState {
  keyInput: string;
  keyVisible: boolean;
  keyTesting: boolean;
  /** Shared by the last key save and the last connection test. */
  keyStatus: KeyStatus;
  /** Why the core would not send the key to the custom server, from the last test; or null. */
  refusal: string | null;
  guideOpen: boolean;
}

export const SUCCESS_SHOWN_MS = 2000;

/** The stored key of a provider, as the key field shows it ("" when none). */
export function storedKeyOf(settings: SettingsState, provider: string): string {
  const key =
    provider === "groq"
      ? settings.groqApiKey
      : provider === "openai"
        ? settings.openaiApiKey
        : provider === "custom"
          ? settings.customApiKey
          : settings.apiKey;
  return key ?? "";
}

/** True when the typed key holds more than whitespace. */
export const hasKeyText = (keyInput: string) => keyInput.trim() !== "";

/**
 * Stores what the key field holds for a provider: the text exactly as typed, spaces included,
 * or, when it holds only whitespace, the empty text, which removes the provider's key.
 */
export function storeKeyInput(settings: SettingsModel, provider: string, keyInput: string) {
  return settings.setProviderApiKey(provider, hasKeyText(keyInput) ? keyInput : "");
}

/**
 * The API tab's state: the key field, its save and its connection test. A result that arrives
 * after the field was refilled for another provider (or after the tab went away) is dropped, so
 * a status always belongs to the key that is shown.
 */
export class ApiKeyForm {
  private state: ApiKeyFormState = {
    keyInput: "",
    keyVisible: false,
    keyTesting: false,
    keyStatus: "idle",
    refusal: null,
    guideOpen: false,
  };
  private readonly listeners = new Set<() => void>();
  private successTimer: ReturnType<typeof setTimeout> | null = null;
  private epoch = 0;

  constructor(private readonly settings: SettingsModel) {
    const current = settings.getState();
    this.state.keyInput = storedKeyOf(current, current.apiProvider);
  }

  getState = (): ApiKeyFormState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(patch: Partial<ApiKeyFormState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  private setStatus(keyStatus: KeyStatus): void {
    if (this.successTimer) clearTimeout(this.successTimer);
    this.successTimer = null;
    this.update({ keyStatus, refusal: null });
  }

  /** On opening and on every provider change: the selected provider's stored key, status idle. */
  refill(): void {
    this.epoch++;
    const settings = this.settings.getState();
    this.setStatus("idle");
    this.update({ keyInput: storedKeyOf(settings, settings.apiProvider) });
  }

  setKeyInput = (keyInput: string): void => this.update({ keyInput });
  toggleKeyVisible = (): void => this.update({ keyVisible: !this.state.keyVisible });
  openGuide = (): void => this.update({ guideOpen: true });
  closeGuide = (): void => this.update({ guideOpen: false });

  save = async (): Promise<void> => {
    const epoch = this.epoch;
    try {
      await storeKeyInput(this.settings, this.settings.getState().apiProvider, this.state.keyInput);
    } catch (error) {
      console.error("Failed to save API key:", error);
      if (epoch === this.epoch) this.setStatus("error");
      return;
    }
    if (epoch !== this.epoch) return;
    this.setStatus("success");
    this.successTimer = setTimeout(() => {
      this.successTimer = null;
      this.update({ keyStatus: "idle" });
    }, SUCCESS_SHOWN_MS);
  };

  test = async (): Promise<void> => {
    const { keyInput, keyTesting } = this.state;
    if (keyTesting || keyInput === "") return;
    const epoch = this.epoch;
    this.update({ keyTesting: true });
    this.setStatus("idle");
    const settings = this.settings.getState();
    const { status, refusal } = await testConnection(
      keyInput,
      settings.apiProvider,
      settings.sttModel,
      customServerArguments(settings),
    );
    this.update({ keyTesting: false });
    if (epoch !== this.epoch) return;
    this.setStatus(status);
    this.update({ refusal });
  };

  /** A new model was chosen: a "not listed" verdict about the previous one no longer holds. */
  modelChanged(): void {
    if (this.state.keyStatus === "model-missing") this.setStatus("idle");
  }

  /** A new address, or leave given or taken back: a verdict about the last one no longer holds. */
  serverChanged(): void {
    if (this.state.keyStatus !== "idle" || this.state.refusal !== null) this.setStatus("idle");
  }

  /** Ends the success timer and drops results still on their way. */
  dispose(): void {
    this.epoch++;
    if (this.successTimer) clearTimeout(this.successTimer);
    this.successTimer = null;
  }
}
