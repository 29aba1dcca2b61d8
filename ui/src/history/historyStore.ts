import { settingsFile as sharedSettingsFile, type SettingsFile } from "../settings/settingsFile";

export interface HistoryRecord {
  text: string;
  /** Milliseconds since 1970-01-01 UTC. */
  timestamp: number;
  /** Whole seconds the recording ran. */
  duration: number;
  wasPolished: boolean;
  id: string;
}

export type NewHistoryRecord = Omit<HistoryRecord, "id">;

export const HISTORY_KEY = "history";
export const HISTORY_LIMIT = 100;

/** Reads the list (newest first); an absent list is empty. */
export async function readHistory(
  file: SettingsFile = sharedSettingsFile,
): Promise<HistoryRecord[]> {
  const store = await file.open();
  const list = await store.get<HistoryRecord[]>(HISTORY_KEY);
  return Array.isArray(list) ? list : [];
}

async function writeHistory(list: HistoryRecord[], file: SettingsFile): Promise<void> {
  const store = await file.open();
  await store.set(HISTORY_KEY, list);
  await store.save();
}

/** Puts a record with a fresh id at the front, keeping at most 100. Failures are logged only. */
export async function addHistoryRecord(
  record: NewHistoryRecord,
  file: SettingsFile = sharedSettingsFile,
): Promise<void> {
  try {
    const list = await readHistory(file);
    const entry: HistoryRecord = {
      text: record.text,
      timestamp: record.timestamp,
      duration: record.duration,
      wasPolished: record.wasPolished,
      id: crypto.randomUUID(),
    };
    await writeHistory([entry, ...list].slice(0, HISTORY_LIMIT), file);
  } catch (error) {
    console.error("Failed to save to history:", error);
  }
}

/** Removes one record and saves; resolves with the remainder, rejects when the save failed. */
export async function deleteHistoryRecord(
  shown: HistoryRecord[],
  id: string,
  file: SettingsFile = sharedSettingsFile,
): Promise<HistoryRecord[]> {
  const remainder = shown.filter((entry) => entry.id !== id);
  await writeHistory(remainder, file);
  return remainder;
}
