export type ProviderId = "groq" | "openai" | "custom";

export interface ProviderKeys {
  groqApiKey: string | null;
  openaiApiKey: string | null;
  customApiKey: string | null;
}

export const PROVIDERS: readonly ProviderId[] = ["groq", "openai", "custom"];

/** The provider "On this computer": speech is transcribed here, and no key is asked or kept. */
export const LOCAL_PROVIDER = "local";

/** Every provider but "On this computer" needs the user's key before a dictation. */
export function needsApiKey(provider: string): boolean {
  return provider !== LOCAL_PROVIDER;
}

const KEY_FIELD: Record<ProviderId, keyof ProviderKeys> = {
  groq: "groqApiKey",
  openai: "openaiApiKey",
  custom: "customApiKey",
};

export function isProviderId(value: string): value is ProviderId {
  return (PROVIDERS as readonly string[]).includes(value);
}

export function keyFieldOf(provider: ProviderId): keyof ProviderKeys {
  return KEY_FIELD[provider];
}

/** The stored key of the selected provider; no key for a provider we do not know. */
export function activeKeyFor(provider: string, keys: ProviderKeys): string | null {
  return isProviderId(provider) ? keys[KEY_FIELD[provider]] : null;
}
