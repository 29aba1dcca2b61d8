import type { SettingsTab } from "../dictation/DictationController";

export type { SettingsTab };

/** The rail's tabs, top to bottom, with the title shown in the header. */
export const SETTINGS_TABS: readonly { id: SettingsTab; name: string; title: string }[] = [
  { id: "audio", name: "Audio", title: "Audio Settings" },
  { id: "api", name: "API", title: "API Configuration" },
  { id: "polish", name: "Polish", title: "AI Polish" },
  { id: "vocabulary", name: "Vocabulary", title: "Vocabulary" },
  { id: "advanced", name: "Advanced", title: "Advanced" },
];

/**
 * The tab last shown, kept between openings of the settings view (the view itself goes away
 * when it closes).
 */
export class TabMemory {
  constructor(public tab: SettingsTab = "audio") {}
}

export const settingsTabMemory = new TabMemory();
