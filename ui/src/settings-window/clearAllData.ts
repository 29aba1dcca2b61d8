import { settingsFile as sharedSettingsFile, type SettingsFile } from "../settings/settingsFile";

export interface ClearAllDataSteps {
  /** Stops this view's microphone test; its failure is ignored. */
  stopMicTest: () => Promise<unknown>;
  /** Starts the interface over (a page reload). */
  reload: () => void;
  file?: SettingsFile;
}

/**
 * Empties "settings.json" (settings and history alike) and saves it, then stops the microphone
 * test and starts the page over, so the defaults and the onboarding return. The keys in the
 * credential store and the start-at-login entry are left alone.
 */
export async function clearAllData({
  stopMicTest,
  reload,
  file = sharedSettingsFile,
}: ClearAllDataSteps): Promise<void> {
  try {
    const store = await file.open();
    await store.clear();
    await store.save();
  } catch (error) {
    console.error("Failed to clear data:", error);
  }
  await stopMicTest().catch(() => undefined);
  reload();
}
