import type { JsonValue } from "../bridge";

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
function ruleOf(entry: JsonValue): Replacement | string {
  if (typeof entry !== "object" || entry === null || Array.isArray(entry)) return "not a rule";
  const { from, to } = entry;
  if (typeof from !== "string" || typeof to !== "string") return "from or to is not a text";
  if (from.trim() === "") return "nothing to replace";
  return { from, to };
}

/**
 * The stored replacement rules as written, in the stored order; an entry that is not a usable
 * rule is dropped with a short note in the log. Anything but a list loads as none.
 */
export function loadReplacements(stored: JsonValue | undefined): Replacement[] {
  if (stored === undefined || stored === null) return [];
  if (!Array.isArray(stored)) {
    console.warn("Ignored the stored replacements: not a list");
    return [];
  }
  const rules: Replacement[] = [];
  stored.forEach((entry, index) => {
    const rule = ruleOf(entry);
    if (typeof rule === "string") console.warn(`Dropped replacement ${index + 1}: ${rule}`);
    else rules.push(rule);
  });
  return rules;
}
