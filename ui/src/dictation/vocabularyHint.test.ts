import { describe, expect, it } from "vitest";
import { VOCABULARY_HINT_LIMIT, vocabularyHint } from "./vocabularyHint";

const term = (letter: string, length: number) => letter.repeat(length);
// Seven terms of 100 characters take 7 × 100 + 6 × 2 = 712 characters.
const sevenLong = ["a", "b", "c", "d", "e", "f", "g"].map((letter) => term(letter, 100));

describe("vocabularyHint", () => {
  it.each<[string, string[], number, number]>([
    ["no terms", [], 0, 0],
    ["one term", ["Sonorix"], 1, 7],
    ["ends exactly at the limit", [...sevenLong, term("h", 86)], 8, 800],
    ["one character over the limit", [...sevenLong, term("h", 87)], 7, 712],
    ["stops at the first term that does not fit", [...sevenLong, term("h", 99), "x"], 7, 712],
  ])("%s", (_name, terms, fitted, length) => {
    const hint = vocabularyHint(terms);
    expect(hint.fitted).toBe(fitted);
    expect(hint.text).toHaveLength(length);
    expect(hint.text).toBe(terms.slice(0, fitted).join(", "));
    expect(hint.text.length).toBeLessThanOrEqual(VOCABULARY_HINT_LIMIT);
  });

  it("keeps the user's order and the terms as written", () => {
    expect(vocabularyHint(["Nguyễn", "c++", "Kubernetes"])).toEqual({
      text: "Nguyễn, c++, Kubernetes",
      fitted: 3,
    });
  });
});
