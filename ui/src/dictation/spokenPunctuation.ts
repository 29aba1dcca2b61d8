// Spoken punctuation words in a transcript become the marks they name.

const SPOKEN_MARKS: readonly (readonly [phrase: string, mark: string])[] = [
  ["period", "."],
  ["full stop", "."],
  ["comma", ","],
  ["question mark", "?"],
  ["exclamation point", "!"],
  ["exclamation mark", "!"],
  ["new line", "\n"],
  ["new paragraph", "\n\n"],
];

// Longest phrase first; Array.prototype.sort is stable, so equal lengths keep the table order.
const BY_LENGTH = [...SPOKEN_MARKS].sort((a, b) => b[0].length - a[0].length);

// A whole-word match: no ASCII word character right before or after the phrase.
const PATTERNS = BY_LENGTH.map(
  ([phrase, mark]) =>
    [new RegExp(`(?<![A-Za-z0-9_])${phrase}(?![A-Za-z0-9_])`, "gi"), mark] as const,
);

export function applySpokenPunctuation(text: string): string {
  let result = text;
  for (const [pattern, mark] of PATTERNS) result = result.replace(pattern, () => mark);
  return result
    .replace(/\s+(?=[.,!?:;])/g, "")
    .replace(/\n[^\S\n]+/g, "\n")
    .trim();
}
