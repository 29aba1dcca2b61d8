import type { HistoryRecord } from "./historyStore";

const TYPING_WORDS_PER_MINUTE = 40;
const SPEAKING_WORDS_PER_MINUTE = 150;

const roundHalfUp = (value: number) => Math.floor(value + 0.5);

export function countWords(text: string): number {
  return text.split(/\s+/).filter((piece) => piece !== "").length;
}

/** Minutes saved by speaking instead of typing, as "6m" below an hour and "2h" from there. */
export function formatTimeSaved(words: number): string {
  const minutes = roundHalfUp(words / TYPING_WORDS_PER_MINUTE - words / SPEAKING_WORDS_PER_MINUTE);
  return minutes < 60 ? `${minutes}m` : `${roundHalfUp(minutes / 60)}h`;
}

export interface HistoryTotals {
  recordings: number;
  words: number;
  timeSaved: string;
}

export function historyTotals(records: readonly HistoryRecord[]): HistoryTotals {
  const words = records.reduce((sum, record) => sum + countWords(record.text), 0);
  return { recordings: records.length, words, timeSaved: formatTimeSaved(words) };
}

/** Today: the local time; another day: short month, day and time, in the user's locale. */
export function formatHistoryTime(timestamp: number, now: Date = new Date(), locale?: string) {
  const date = new Date(timestamp);
  const sameDay =
    date.getFullYear() === now.getFullYear() &&
    date.getMonth() === now.getMonth() &&
    date.getDate() === now.getDate();
  const time: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit" };
  return sameDay
    ? date.toLocaleTimeString(locale, time)
    : date.toLocaleString(locale, { month: "short", day: "numeric", ...time });
}
