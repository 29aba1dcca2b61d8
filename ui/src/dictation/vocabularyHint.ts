// The vocabulary as one short text sent with each recording (and to polish), so that the
// services spell those names and terms as the user writes them.

/** The longest hint sent; the services read only a short prompt. */
export const VOCABULARY_HINT_LIMIT = 800;

const SEPARATOR = ", ";

/**
 * The terms joined by ", " in the user's order, as many as fit within VOCABULARY_HINT_LIMIT
 * characters, cut at a whole term; `fitted` counts the terms in the text.
 */
export function vocabularyHint(terms: readonly string[]): { text: string; fitted: number } {
  let text = "";
  let fitted = 0;
  for (const term of terms) {
    const next = fitted === 0 ? term : text + SEPARATOR + term;
    if (next.length > VOCABULARY_HINT_LIMIT) break;
    text = next;
    fitted += 1;
  }
  return { text, fitted };
}
