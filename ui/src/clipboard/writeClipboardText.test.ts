import { afterEach, describe, expect, it, vi } from "vitest";
import { writeClipboardText } from "./writeClipboardText";

const setClipboardApi = (value: unknown) =>
  Object.defineProperty(navigator, "clipboard", { value, configurable: true });

afterEach(() => setClipboardApi(undefined));

describe("writeClipboardText", () => {
  it("uses the clipboard API when it works", async () => {
    const writeText = vi.fn(async () => {});
    setClipboardApi({ writeText });
    await writeClipboardText("one");
    expect(writeText).toHaveBeenCalledWith("one");
  });

  it.each([
    ["refused", { writeText: () => Promise.reject(new DOMException("NotAllowedError")) }],
    ["absent", undefined],
  ])("falls back to the copy command when the API is %s", async (_name, api) => {
    setClipboardApi(api);
    let copied = "";
    document.execCommand = vi.fn(() => {
      copied = document.querySelector("textarea")?.value ?? "";
      return true;
    });
    await writeClipboardText("two\nlines");
    expect(copied).toBe("two\nlines");
    expect(document.querySelector("textarea")).toBeNull();
  });

  it("rejects when nothing can write the clipboard", async () => {
    document.execCommand = vi.fn(() => false);
    await expect(writeClipboardText("three")).rejects.toThrow("clipboard");
  });
});
