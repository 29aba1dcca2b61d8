import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DictationController } from "../dictation/DictationController";
import { SettingsModel } from "../settings";
import { SettingsFile } from "../settings/settingsFile";
import { FakeBridge } from "../test/fakeBridge";
import { FAKE_KEY, settle, silentSounds } from "../test/helpers";
import { RootView } from "./RootView";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
const FRAME = 17;

afterEach(() => {
  // Motion's shared frame loop waits for a frame asked for under the fake clock: give it.
  vi.runOnlyPendingTimers();
  vi.useRealTimers();
});

function mount(stored: Record<string, unknown>, keys: Record<string, string> = { groq: FAKE_KEY }) {
  const bridge = new FakeBridge();
  bridge.seed("settings.json", stored);
  bridge.on("get_provider_api_key", ({ name }) => keys[name as string] ?? null);
  const settings = new SettingsModel(new SettingsFile());
  const sounds = silentSounds();
  const controller = new DictationController({
    settings,
    sounds,
    writeClipboard: async () => {},
    addHistory: async () => {},
  });
  const view = render(<RootView settings={settings} controller={controller} />);
  return { bridge, settings, controller, view };
}

const windowCalls = (bridge: FakeBridge) =>
  bridge.calls
    .filter((c) => c.cmd.startsWith("plugin:window"))
    .map((c) => [c.cmd.slice(14), c.args]);

/** Lets the page settle and `ms` pass (at least one display frame, for the overlay's moves). */
async function step(ms = FRAME) {
  await act(async () => {
    await settle();
    await vi.advanceTimersByTimeAsync(Math.max(ms, FRAME));
  });
}

describe("RootView window size", () => {
  it("keeps the overlay size while loading, then centres 550×600 for the onboarding", async () => {
    const { bridge, view } = mount({});
    expect(screen.getByRole("button", { name: "Start recording" })).toBeDisabled();
    await step();
    expect(windowCalls(bridge)).toEqual([
      ["set_resizable", { value: false }],
      ["set_size", { width: 400, height: 95 }],
      ["set_resizable", { value: false }],
      ["set_size", { width: 550, height: 600 }],
      ["center", {}],
    ]);
    expect(screen.queryByTestId("overlay-bar")).toBeNull();
    view.unmount();
  });

  it("opens the settings at 700×550 centred and returns to 400×95 where it stands", async () => {
    const settingsWindow = vi.fn(() => <p>settings view</p>);
    const bridge = new FakeBridge();
    bridge.seed("settings.json", { hasCompletedOnboarding: true });
    const settings = new SettingsModel(new SettingsFile());
    const controller = new DictationController({
      settings,
      sounds: silentSounds(),
    });
    render(
      <RootView
        settings={settings}
        controller={controller}
        renderSettingsWindow={settingsWindow}
      />,
    );
    await step();
    expect(screen.getByText("Ready")).toBeInTheDocument();
    bridge.calls.length = 0;

    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    await step();
    expect(windowCalls(bridge)).toEqual([
      // The settings take the keyboard, opened from the gear as from the tray.
      ["show", {}],
      ["set_focus", {}],
      ["set_resizable", { value: false }],
      ["set_size", { width: 700, height: 550 }],
      ["center", {}],
    ]);
    expect(screen.queryByTestId("overlay-bar")).toBeNull();
    expect(screen.getByText("settings view")).toBeInTheDocument();
    expect(settingsWindow).toHaveBeenLastCalledWith(
      expect.objectContaining({ isOpen: true, initialTab: null }),
    );

    bridge.calls.length = 0;
    act(() => controller.closeSettings());
    await step();
    expect(windowCalls(bridge)).toEqual([
      ["set_resizable", { value: false }],
      ["set_size", { width: 400, height: 95 }],
    ]);
    expect(screen.getByText("Ready")).toBeInTheDocument();
    controller.dispose();
  });

  it("the history takes the keyboard in the window's size; closed, the overlay size comes back", async () => {
    const { bridge, controller } = mount({ hasCompletedOnboarding: true });
    await step();
    bridge.calls.length = 0;
    await act(async () => bridge.emit("open-history"));
    await step();
    expect(windowCalls(bridge)).toEqual([
      ["show", {}],
      ["set_focus", {}],
      ["set_focus", {}],
    ]);

    bridge.calls.length = 0;
    act(() => controller.closeHistory());
    await step();
    expect(windowCalls(bridge)).toEqual([
      ["set_resizable", { value: false }],
      ["set_size", { width: 400, height: 95 }],
    ]);
    controller.dispose();
  });

  it("a hotkey without a key sizes the window for the settings, which takes the keyboard", async () => {
    const { bridge, controller } = mount({ hasCompletedOnboarding: true }, {});
    await step();
    bridge.calls.length = 0;
    await act(async () => bridge.emit("hotkey-pressed"));
    await step(1000);
    expect(windowCalls(bridge)).toEqual([
      ["set_resizable", { value: false }],
      ["set_size", { width: 700, height: 550 }],
      ["center", {}],
    ]);
    controller.dispose();
  });

  it("logs a failed resize", async () => {
    const bridge = new FakeBridge().on("plugin:window|set_size", () => {
      throw "not allowed";
    });
    const settings = new SettingsModel(new SettingsFile());
    const controller = new DictationController({ settings });
    render(<RootView settings={settings} controller={controller} />);
    await step();
    expect(console.error).toHaveBeenCalledWith("Failed to update window size:", "not allowed");
    expect(bridge.names()).toContain("plugin:window|set_size");
    controller.dispose();
  });
});

describe("RootView overlay", () => {
  it("shows recording with timer and cancel, processing, the text, and Paste Failed", async () => {
    const { bridge, controller } = mount({ hasCompletedOnboarding: true });
    await step();
    expect(screen.getByText("Ready")).toBeInTheDocument();
    expect(screen.getByTestId("status-dot")).toHaveClass("bg-blue-500");
    expect(screen.getAllByTestId("level-bar")).toHaveLength(24);

    await act(async () => bridge.emit("hotkey-pressed"));
    await step(7000);
    expect(screen.getByText("Recording...")).toBeInTheDocument();
    expect(screen.getByTestId("timer")).toHaveTextContent("00:07");
    expect(screen.getByTestId("status-dot")).toHaveClass("bg-red-500");
    expect(screen.getByTitle("Cancel (ESC)")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Stop recording" })).toBeEnabled();

    let finish: (text: string) => void = () => {};
    bridge.on("process_audio", () => new Promise<string>((resolve) => (finish = resolve)));
    bridge.on("inject_text", () => {
      throw "Failed to type text: no focus";
    });
    fireEvent.click(screen.getByRole("button", { name: "Stop recording" }));
    await step();
    expect(screen.getByText("Processing")).toBeInTheDocument();
    expect(screen.getByTestId("processing-sweep")).toBeInTheDocument();
    expect(screen.getByTestId("status-dot")).toHaveClass("bg-purple-500");
    expect(screen.getByRole("button", { name: "Processing" })).toBeDisabled();
    expect(screen.queryByRole("button", { name: "Cancel recording" })).toBeNull();

    await act(async () => finish("hello comma world period"));
    await step();
    expect(screen.getByText("hello, world.")).toBeInTheDocument();
    expect(screen.getByText("Paste Failed")).toBeInTheDocument();
    expect(
      screen.getByText("Could not type text. Copied to clipboard instead."),
    ).toBeInTheDocument();
    await step(3000);
    expect(screen.queryByText("Paste Failed")).toBeNull();
    controller.dispose();
  });

  it("shows the rate-limit badge counting down, then Retry", async () => {
    const { bridge, controller } = mount({ hasCompletedOnboarding: true });
    await step();
    bridge.on("process_audio", () => {
      throw "API Error: Rate limit reached for model";
    });
    await act(async () => bridge.emit("hotkey-pressed"));
    await step(2000);
    await act(async () => bridge.emit("hotkey-pressed"));
    await step(3000);
    expect(screen.getByText("Rate limited. Please wait a moment.")).toBeInTheDocument();
    expect(screen.getByText("17s")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Retry" })).toBeNull();
    await step(17_000);
    expect(screen.getByText("Ready to retry")).toBeInTheDocument();
    bridge.calls.length = 0;
    bridge.on("process_audio", () => "sent again");
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await step();
    expect(bridge.coreCommands()).toEqual(["set_overlay_topmost", "process_audio", "inject_text"]);
    expect(screen.getByText("sent again")).toBeInTheDocument();
    controller.dispose();
  });

  it("delivers the transcript with a Polish Failed notice when polish fails", async () => {
    const { bridge, controller } = mount({ hasCompletedOnboarding: true, polishEnabled: true });
    await step();
    bridge.on("process_audio", () => "as spoken");
    bridge.on("polish_text", () => {
      throw "Request failed: connection closed";
    });
    await act(async () => bridge.emit("hotkey-pressed"));
    await step(2000);
    await act(async () => bridge.emit("hotkey-pressed"));
    await step();
    expect(screen.getByText("as spoken")).toBeInTheDocument();
    expect(screen.getByText("Polish Failed")).toBeInTheDocument();
    expect(bridge.argsOf("inject_text")).toEqual([{ text: "as spoken", method: "automatic" }]);
    await step(3000);
    expect(screen.queryByText("Polish Failed")).toBeNull();
    controller.dispose();
  });

  it("moves the window when pressed on the bar but not on a button", async () => {
    const { bridge, controller } = mount({ hasCompletedOnboarding: true });
    await step();
    bridge.calls.length = 0;
    fireEvent.mouseDown(screen.getByRole("button", { name: "Settings" }));
    fireEvent.mouseDown(screen.getByText("Ready"));
    await step();
    expect(bridge.names()).toEqual(["plugin:window|start_dragging"]);
    controller.dispose();
  });

  it("draws nothing after the shown text was copied and the window hidden", async () => {
    const { bridge, controller, view } = mount({ hasCompletedOnboarding: true });
    await step();
    bridge.on("process_audio", () => "copy this");
    await act(async () => bridge.emit("hotkey-pressed"));
    await step(1500);
    await act(async () => bridge.emit("hotkey-pressed"));
    await step();
    fireEvent.click(screen.getByRole("button", { name: "Copy text" }));
    await step(1000);
    expect(view.container).toBeEmptyDOMElement();
    await act(async () => bridge.emit("open-history"));
    await step();
    expect(screen.getByRole("complementary", { name: "History" })).toBeInTheDocument();
    expect(screen.getByText("copy this")).toBeInTheDocument();
    controller.dispose();
  });
});
