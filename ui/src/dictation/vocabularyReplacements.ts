// The user's replacement rules, applied to each transcript before polish.

import type { Replacement } from "../settings";

/** Letters, combining marks and digits make up words; anything else sits between them. */
const WORD_CHARACTER = String.raw`[\p{L}\p{M}\p{N}]`;

// The characters with a meaning in a pattern; in a Unicode pattern only these may be escaped.
const escapeForPattern = (text: string) => text.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");

/**
 * Matches `from` as whole words, in any case: no word character right before or after it, so
 * that it never matches inside a longer word. The words of a phrase may be apart by any space.
 */
function wholeWordPattern(from: string): RegExp | null {
  const words = from.trim().split(/\s+/).filter(Boolean).map(escapeForPattern);
  if (words.length === 0) return null;
  const body = words.join(String.raw`\s+`);
  return new RegExp(`(?<!${WORD_CHARACTER})${body}(?!${WORD_CHARACTER})`, "giu");
}

/**
 * Each rule in turn replaces the whole-word, case-insensitive occurrences of its `from` by its
 * `to` exactly as written, working on the text the rules before it left. Within one rule the
 * text it put in is not looked at again, so a `to` that contains its `from` stays as it is.
 */
export function applyReplacements(text: string, rules: readonly Replacement[]): string {
  let result = text;
  for (const { from, to } of rules) {
    const pattern = wholeWordPattern(from);
    if (pattern) result = result.replace(pattern, () => to);
  }
  return result;
}
