import { describe, expect, it } from "vitest";
import type { Replacement } from "../settings";
import { applyReplacements } from "./vocabularyReplacements";

const rule = (from: string, to: string): Replacement => ({ from, to });

describe("applyReplacements", () => {
  it.each<[string, string, Replacement[], string]>([
    ["no rules", "as spoken", [], "as spoken"],
    ["any case", "Sonar ex and SONAR EX", [rule("sonar ex", "Sonorix")], "Sonorix and Sonorix"],
    ["to as written", "ok cool", [rule("COOL", "kewl")], "ok kewl"],
    ["a phrase across a line break", "new\nyork", [rule("new york", "New York")], "New York"],
    ["not inside a longer word", "cat category scat", [rule("cat", "dog")], "dog category scat"],
    ["digits are word characters", "v2 2v v", [rule("v", "vee")], "v2 2v vee"],
    ["underscore is not", "x_cat", [rule("cat", "dog")], "x_dog"],
    [
      "punctuation next to it is kept",
      "(cat), cat. cat!",
      [rule("cat", "dog")],
      "(dog), dog. dog!",
    ],
    ["a Unicode word", "nguyen, NGUYỄN", [rule("nguyễn", "Nguyễn Văn")], "nguyen, Nguyễn Văn"],
    ["a Unicode word as a prefix", "Nguyễnabc Nguyễnă", [rule("Nguyễn", "X")], "Nguyễnabc Nguyễnă"],
    ["a combining mark ends no word", "cafe\u0301 cafe", [rule("cafe", "café")], "cafe\u0301 café"],
    ["non-Latin letters", "дом домик", [rule("дом", "house")], "house домик"],
    ["metacharacters: c++", "c++ and c", [rule("c++", "C++")], "C++ and c"],
    ["metacharacters: node.js", "node.js nodexjs", [rule("node.js", "Node.js")], "Node.js nodexjs"],
    ["metacharacters: brackets", "[a] (b) a", [rule("[a]", "A"), rule("(b)", "B")], "A B a"],
    ["no pattern expansion in to", "price", [rule("price", "$& $1 $$")], "$& $1 $$"],
    ["to contains from", "test a test", [rule("test", "test case")], "test case a test case"],
    ["to contains from, case differs", "Go", [rule("go", "go go")], "go go"],
    [
      "rules apply in order, each to the last result",
      "gpt four",
      [rule("gpt four", "GPT 4"), rule("gpt", "GPT-")],
      "GPT- 4",
    ],
    ["a later rule sees an earlier one's output", "a", [rule("a", "b"), rule("b", "c")], "c"],
    ["an empty from changes nothing", "text", [rule("  ", "x")], "text"],
  ])("%s", (_name, text, rules, expected) => {
    expect(applyReplacements(text, rules)).toBe(expected);
  });
});
