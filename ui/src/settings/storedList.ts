import type { JsonValue } from "../bridge";

/**
 * A stored list read entry by entry: `read` turns an entry into an item, given the items kept
 * so far, or says why it is no item; such entries are dropped with a short note in the log
 * (`Dropped <entryName> <position>: <reason>`). Anything but a list loads as none.
 */
export function loadStoredList<T>(
  stored: JsonValue | undefined,
  listName: string,
  entryName: string,
  read: (entry: JsonValue, kept: readonly T[]) => { item: T } | { refused: string },
): T[] {
  if (stored === undefined || stored === null) return [];
  if (!Array.isArray(stored)) {
    console.warn(`Ignored the stored ${listName}: not a list`);
    return [];
  }
  const kept: T[] = [];
  stored.forEach((entry, index) => {
    const result = read(entry, kept);
    if ("refused" in result) console.warn(`Dropped ${entryName} ${index + 1}: ${result.refused}`);
    else kept.push(result.item);
  });
  return kept;
}
