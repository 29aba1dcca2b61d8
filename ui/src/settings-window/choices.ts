// The fixed choices of the settings view.

import type { PasteMethod } from "../settings";

/** Transcription languages, value then label; the empty value detects the language. */
export const LANGUAGES: readonly { value: string; label: string }[] = [
  { value: "en", label: "English" },
  { value: "es", label: "Spanish (Español)" },
  { value: "fr", label: "French (Français)" },
  { value: "de", label: "German (Deutsch)" },
  { value: "pt", label: "Portuguese (Português)" },
  { value: "it", label: "Italian (Italiano)" },
  { value: "ja", label: "Japanese (日本語)" },
  { value: "ko", label: "Korean (한국어)" },
  { value: "zh", label: "Chinese (中文)" },
  { value: "ar", label: "Arabic (العربية)" },
  { value: "", label: "Auto-detect" },
];

export const POLISH_PRESETS = [
  "Default (Balanced)",
  "Professional",
  "Casual",
  "Technical",
] as const;

/** "Apply Default style" for "Default (Balanced)": the preset's first word. */
export const presetTooltip = (preset: string) => `Apply ${preset.split(" ")[0]} style`;

/** The ways of putting the text into the focused window, value then label. */
export const PASTE_METHOD_CHOICES: readonly { value: PasteMethod; label: string }[] = [
  { value: "automatic", label: "Automatic" },
  { value: "control-v", label: "Control+V" },
  { value: "control-shift-v", label: "Control+Shift+V" },
  { value: "shift-insert", label: "Shift+Insert" },
  { value: "type", label: "Type the text" },
];
