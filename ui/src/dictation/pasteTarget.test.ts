// What the controller tells the core about the programs with their own paste keys, and what it
// learns back about where the text went.
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { disposeControllers, settle, setupController } from "../test/helpers";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
});

afterEach(() => {
  disposeControllers();
  vi.useRealTimers();
});

it("hands the core the programs' own methods and keeps the program the text went to", async () => {
  const env = await setupController({
    stored: {
      pasteMethod: "control-v",
      programPasteMethods: [
        { program: "Emacs", method: "shift-insert" },
        { program: "XTerm", method: "type" },
      ],
    },
  });
  env.bridge.on("process_audio", () => "hello");
  const answers = [{ program: "Emacs", method: "shift-insert" }, null];
  env.bridge.on("inject_text", () => answers.shift() ?? null);

  for (const expected of [{ program: "Emacs", method: "shift-insert" }, null]) {
    env.bridge.emit("hotkey-pressed");
    await settle();
    await vi.advanceTimersByTimeAsync(2000);
    env.bridge.emit("hotkey-pressed");
    await settle();
    await vi.advanceTimersByTimeAsync(5000);
    // An older core answers null: nothing is known about the program then.
    expect(env.controller.getState().pasteTarget).toEqual(expected);
  }
  expect(env.bridge.argsOf("inject_text")).toEqual([
    { text: "hello", method: "control-v", programs: "Emacs\tshift-insert\nXTerm\ttype" },
    { text: "hello", method: "control-v", programs: "Emacs\tshift-insert\nXTerm\ttype" },
  ]);
});
