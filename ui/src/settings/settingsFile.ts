import { loadStore, type StoreFile } from "../bridge";

export const SETTINGS_FILE = "settings.json";

/**
 * The page's handle on "settings.json", opened on first use and kept for the life of the page.
 * The settings and the history share it (the host keeps one in-memory copy of the file), and
 * every save writes the whole object, so neither can drop what the other wrote.
 */
export class SettingsFile {
  private opening: Promise<StoreFile> | null = null;

  open(): Promise<StoreFile> {
    if (!this.opening) {
      this.opening = loadStore(SETTINGS_FILE).catch((error: unknown) => {
        this.opening = null; // try again on the next use
        throw error;
      });
    }
    return this.opening;
  }
}

export const settingsFile = new SettingsFile();
