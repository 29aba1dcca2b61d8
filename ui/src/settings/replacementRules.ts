import type { JsonValue } from "../bridge";
import { loadStoredList } from "./storedList";

/** A word or phrase of the transcript (`from`) and what takes its place (`to`). */
export interface Replacement {
  from: string;
  to: string;
}

/** A rule as typed into the settings, both sides trimmed; null when nothing is left to replace. */
export function cleanReplacement({ from, to }: Replacement): Replacement | null {
  const trimmed = from.trim();
  return trimmed === "" ? null : { from: trimmed, to: to.trim() };
}

/** The stored entry as a rule, or why it is not one. */
function ruleOf(entry: JsonValue): { item: Replacement } | { refused: string } {
  if (typeof entry !== "object" || entry === null || Array.isArray(entry))
    return { refused: "not a rule" };
  const { from, to } = entry;
  if (typeof from !== "string" || typeof to !== "string")
    return { refused: "from or to is not a text" };
  if (from.trim() === "") return { refused: "nothing to replace" };
  return { item: { from, to } };
}

/**
 * The stored replacement rules as written, in the stored order; an entry that is not a usable
 * rule is dropped with a short note in the log. Anything but a list loads as none.
 */
export function loadReplacements(stored: JsonValue | undefined): Replacement[] {
  return loadStoredList(stored, "replacements", "replacement", ruleOf);
}
