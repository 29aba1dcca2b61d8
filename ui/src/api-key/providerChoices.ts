import type { ProviderId } from "../settings";
import { CUSTOM_DEFAULT_STT_MODEL } from "../settings/settingsDefaults";

/** Where a piece is shown: the settings window's API tab or the first-run wizard. */
export type KeyFormVariant = "settings" | "onboarding";

export interface ModelOption {
  value: string;
  label: string;
}

export const GROQ_KEY_PREFIX = "gsk_";
export const OPENAI_KEY_PREFIX = "sk-";

/** A provider the user can choose: the three with a key, and "On this computer". */
export type ProviderChoice = ProviderId | "local";

export const PROVIDER_BUTTONS: readonly { id: ProviderChoice; name: string; caption: string }[] = [
  { id: "groq", name: "Groq", caption: "Fastest" },
  { id: "openai", name: "OpenAI", caption: "Standard" },
  { id: "custom", name: "Custom", caption: "Ollama etc" },
  { id: "local", name: "On this computer", caption: "Private" },
];

/** What "On this computer" means, in one line under the provider buttons. */
export const LOCAL_PROVIDER_LINE =
  "Free, private and works offline: your speech never leaves this computer. It needs a one-time model download.";

const SETTINGS_MODELS: Record<"groq" | "openai", ModelOption[]> = {
  groq: [
    { value: "whisper-large-v3-turbo", label: "Whisper Large V3 Turbo (Fastest)" },
    { value: "whisper-large-v3", label: "Whisper Large V3 (Most Accurate)" },
    { value: "distil-whisper-large-v3-en", label: "Distil Whisper English (Fast)" },
  ],
  openai: [
    { value: "whisper-1", label: "Whisper-1 (Standard)" },
    { value: "gpt-4o-transcribe", label: "GPT-4o Transcribe (Higher Quality)" },
    { value: "gpt-4o-mini-transcribe", label: "GPT-4o Mini Transcribe (Budget)" },
  ],
};

const ONBOARDING_MODELS: Record<"groq" | "openai", ModelOption[]> = {
  groq: [
    { value: "whisper-large-v3-turbo", label: "Whisper Large V3 Turbo" },
    { value: "whisper-large-v3", label: "Whisper Large V3" },
    { value: "distil-whisper-large-v3-en", label: "Distil Whisper English" },
  ],
  openai: [
    { value: "whisper-1", label: "Whisper-1" },
    { value: "gpt-4o-transcribe", label: "GPT-4o Transcribe" },
    { value: "gpt-4o-mini-transcribe", label: "GPT-4o Mini Transcribe" },
  ],
};

/** The drop-down's entries; null for the provider "custom", which takes a typed model name. */
export function modelOptions(provider: string, variant: KeyFormVariant): ModelOption[] | null {
  if (provider !== "groq" && provider !== "openai") return null;
  return (variant === "settings" ? SETTINGS_MODELS : ONBOARDING_MODELS)[provider];
}

/** The model a provider button writes after the provider; the same in the settings and the wizard. */
export function defaultModelFor(provider: ProviderId): string {
  if (provider === "groq") return "whisper-large-v3-turbo";
  if (provider === "openai") return "whisper-1";
  return CUSTOM_DEFAULT_STT_MODEL;
}

export const CUSTOM_MODEL_PLACEHOLDER: Record<KeyFormVariant, string> = {
  settings: "e.g. whisper-large-v3, whisper",
  onboarding: "e.g. whisper-large-v3",
};

export const MODEL_NOTES: Record<ProviderId, string> = {
  groq: "Groq provides blazing-fast Whisper inference on LPU hardware.",
  openai: "OpenAI offers Whisper-1 (standard) and newer GPT-4o transcription models.",
  custom: "Enter the model name available on your custom endpoint (Ollama, LocalAI, etc).",
};

/** The key field's placeholder: OpenAI's prefix everywhere in the settings, per provider in the wizard. */
export function keyPlaceholder(provider: string, variant: KeyFormVariant): string {
  if (variant === "settings") return `${OPENAI_KEY_PREFIX}...`;
  if (provider === "groq") return `${GROQ_KEY_PREFIX}...`;
  if (provider === "custom") return "API key (if required)";
  return `${OPENAI_KEY_PREFIX}...`;
}
