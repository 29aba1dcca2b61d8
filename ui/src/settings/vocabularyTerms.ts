import type { JsonValue } from "../bridge";
import { loadStoredList } from "./storedList";

/** The longest term the vocabulary keeps. */
export const VOCABULARY_TERM_MAX_LENGTH = 100;

/** Why a term is not taken into the vocabulary, in the words shown under the field. */
export const TERM_REFUSALS = {
  empty: "Enter a term.",
  tooLong: `Terms are at most ${VOCABULARY_TERM_MAX_LENGTH} characters.`,
  lineBreak: "Terms are a single line.",
  duplicate: "Already in the list.",
} as const;

export type TermRefusal = (typeof TERM_REFUSALS)[keyof typeof TERM_REFUSALS];

/** Terms that differ only in case are the same term. */
const folded = (term: string) => term.toLowerCase();

/** Why `text` (trimmed) cannot join `terms`; null when it can. */
export function termRefusal(text: string, terms: readonly string[]): TermRefusal | null {
  const term = text.trim();
  if (term === "") return TERM_REFUSALS.empty;
  if (term.length > VOCABULARY_TERM_MAX_LENGTH) return TERM_REFUSALS.tooLong;
  if (/[\r\n]/.test(term)) return TERM_REFUSALS.lineBreak;
  const key = folded(term);
  if (terms.some((known) => folded(known) === key)) return TERM_REFUSALS.duplicate;
  return null;
}

/**
 * The stored vocabulary: each usable term trimmed, in the stored order; an entry that is not
 * a usable term is dropped with a short note in the log. Anything but a list loads as none.
 */
export function loadVocabulary(stored: JsonValue | undefined): string[] {
  return loadStoredList<string>(stored, "vocabulary", "vocabulary term", (entry, kept) => {
    if (typeof entry !== "string") return { refused: "Not a text." };
    const refusal = termRefusal(entry, kept);
    return refusal ? { refused: refusal } : { item: entry.trim() };
  });
}
