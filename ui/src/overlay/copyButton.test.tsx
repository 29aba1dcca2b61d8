import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DictationController } from "../dictation/DictationController";
import { useModel } from "../root/useModel";
import { disposeControllers, settle, setupController } from "../test/helpers";
import { OverlayBar, type OverlayActions } from "./OverlayBar";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  disposeControllers();
  vi.runOnlyPendingTimers();
  vi.useRealTimers();
});

function Bar({ controller }: { controller: DictationController }) {
  const state = useModel(controller);
  const actions: OverlayActions = {
    toggleRecording: () => void controller.toggleRecording(),
    cancelRecording: () => void controller.cancelRecording(),
    copyDisplayedText: () => void controller.copyDisplayedText(),
    copyLastOutput: () => void controller.copyLastOutput(),
    retry: () => void controller.retry(),
    openSettings: () => controller.openSettings(),
  };
  return <OverlayBar state={state} isLoading={false} actions={actions} />;
}

const copyButtons = () =>
  screen
    .queryAllByRole("button")
    .filter((button) => /copy/i.test(button.getAttribute("aria-label") ?? ""))
    .map((button) => button.getAttribute("aria-label"));

/** Whether the button shows the tick rather than the copy icon. */
const showsTick = (name: string) =>
  !within(screen.getByRole("button", { name })).getByText(
    (_, element) => element?.tagName === "svg" && element.classList.contains("lucide-check"),
    { ignore: false },
  ).parentElement!.hidden;

async function dictate(
  controller: DictationController,
  env: { bridge: { emit(e: string): void } },
) {
  await act(async () => {
    env.bridge.emit("hotkey-pressed");
    await settle();
    await vi.advanceTimersByTimeAsync(1500);
    env.bridge.emit("hotkey-pressed");
    await settle();
    await vi.advanceTimersByTimeAsync(100);
  });
  return controller.getState();
}

describe("the overlay's copy button", () => {
  it("is one in each state: none before a take, the text's own beside the result, the corner's after", async () => {
    const env = await setupController();
    env.bridge.on("process_audio", () => "copy this");
    render(<Bar controller={env.controller} />);
    expect(copyButtons()).toEqual([]);

    const state = await dictate(env.controller, env);
    expect(state.displayText).toBe("copy this");
    expect(screen.getByText("copy this")).toBeInTheDocument();
    expect(copyButtons()).toEqual(["Copy text"]);

    // The result gone (a new take cleared it), the last output can still be copied.
    await act(async () => {
      env.bridge.emit("hotkey-pressed");
      await settle();
    });
    expect(env.controller.getState().displayText).toBe("");
    expect(copyButtons()).toEqual(["Copy last output"]);
  });

  it("copies the shown text and shows the tick for a while", async () => {
    const env = await setupController();
    env.bridge.on("process_audio", () => "copy this");
    render(<Bar controller={env.controller} />);
    await dictate(env.controller, env);
    env.clipboard.length = 0;
    expect(showsTick("Copy text")).toBe(false);

    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Copy text" }));
      await settle();
    });
    expect(env.clipboard).toEqual(["copy this"]);
    expect(showsTick("Copy text")).toBe(true);
    await act(async () => vi.advanceTimersByTimeAsync(2500));
    expect(env.controller.getState().copyStatus).toBe("idle");
  });
});
