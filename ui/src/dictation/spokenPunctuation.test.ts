import { describe, expect, it } from "vitest";
import { applySpokenPunctuation } from "./spokenPunctuation";

describe("applySpokenPunctuation", () => {
  it.each([
    ["hello comma world period", "hello, world."],
    ["Is it ready Question Mark", "Is it ready?"],
    ["PERIOD", "."],
    ["Period", "."],
    ["periodic commas", "periodic commas"],
    ["first new line second", "first \nsecond"],
    ["one new paragraph two", "one \n\ntwo"],
    ["the end new line", "the end"],
    ["new  line full-stop", "new  line full-stop"],
    ["done period.", "done.."],
    ["a new line period", "a."],
    ["", ""],
    ["wow exclamation point and exclamation mark", "wow! and!"],
    ["stop full stop", "stop."],
    ["x_comma comma2 comma", "x_comma comma2,"],
    ["list colon : a ; b", "list colon: a; b"],
    ["new line\t  indented", "indented"],
  ])("%j gives %j", (input, expected) => {
    expect(applySpokenPunctuation(input)).toBe(expected);
  });
});
