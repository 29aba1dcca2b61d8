import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DictationController } from "../dictation/DictationController";
import { SettingsModel } from "../settings";
import { SettingsFile } from "../settings/settingsFile";
import { FakeBridge } from "../test/fakeBridge";
import { FAKE_KEY, settle, silentSounds } from "../test/helpers";
import { MENU_LEAVE_GRACE_MS } from "../overlay/OverlayMenu";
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

    fireEvent.click(screen.getByRole("button", { name: "Menu" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Settings" }));
    await step();
    expect(windowCalls(bridge)).toEqual([
      // The settings take the keyboard, opened from the gear's menu as from the tray.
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

  it("the history has a size of its own and takes the keyboard; closed, the overlay size comes back", async () => {
    const { bridge, controller } = mount({ hasCompletedOnboarding: true });
    await step();
    bridge.calls.length = 0;
    await act(async () => bridge.emit("open-history"));
    await step();
    expect(windowCalls(bridge)).toEqual([
      ["show", {}],
      ["set_focus", {}],
      ["set_resizable", { value: false }],
      ["set_size", { width: 420, height: 560 }],
      ["center", {}],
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
    expect(screen.getByTestId("level-bars")).toBeVisible();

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
    expect(bridge.coreCommands()).toEqual([
      ...Array(3).fill("get_provider_api_key"), // a key mended meanwhile is read
      "set_overlay_topmost",
      "process_audio",
      "inject_text",
    ]);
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
    fireEvent.mouseDown(screen.getByRole("button", { name: "Menu" }));
    fireEvent.click(screen.getByRole("button", { name: "Menu" }));
    fireEvent.mouseDown(screen.getByRole("menu"));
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

describe("RootView overlay menu", () => {
  const menuItems = () => screen.queryAllByRole("menuitem").map((item) => item.textContent);
  const gear = () => screen.getByRole("button", { name: "Menu" });

  async function openMenu() {
    const env = mount({ hasCompletedOnboarding: true });
    await step();
    fireEvent.click(gear());
    await step();
    return env;
  }

  it("opens from the gear with Settings, History and Quit, the first item focused", async () => {
    const { controller } = await openMenu();
    expect(gear()).toHaveAttribute("aria-expanded", "true");
    expect(menuItems()).toEqual(["Settings", "History", "Quit"]);
    expect(screen.getByRole("menuitem", { name: "Settings" })).toHaveFocus();
    fireEvent.click(gear());
    await step();
    expect(menuItems()).toEqual([]);
    expect(gear()).toHaveAttribute("aria-expanded", "false");
    controller.dispose();
  });

  it.each([
    ["Settings", "open-settings"],
    ["History", "open-history"],
  ])("%s does what the tray's %s does, and the menu closes", async (label, event) => {
    const byTray = mount({ hasCompletedOnboarding: true });
    await step();
    byTray.bridge.calls.length = 0;
    await act(async () => byTray.bridge.emit(event));
    await step();
    const trayCalls = windowCalls(byTray.bridge);
    const page = () => ({
      overlay: !!screen.queryByTestId("overlay-bar"),
      history: !!screen.queryByRole("complementary", { name: "History" }),
      settingsOpen: byTray.controller.getState().settingsOpen,
    });
    const trayPage = page();
    byTray.controller.dispose();
    byTray.view.unmount();

    const { bridge, controller } = await openMenu();
    bridge.calls.length = 0;
    fireEvent.click(screen.getByRole("menuitem", { name: label }));
    await step();
    expect(windowCalls(bridge)).toEqual(trayCalls);
    expect(trayCalls.slice(0, 2)).toEqual([
      ["show", {}],
      ["set_focus", {}],
    ]);
    expect({ ...page(), settingsOpen: controller.getState().settingsOpen }).toEqual(trayPage);
    expect(menuItems()).toEqual([]);
    controller.dispose();
  });

  it("Quit asks the host to end the app, once", async () => {
    const { bridge, controller } = await openMenu();
    bridge.calls.length = 0;
    fireEvent.click(screen.getByRole("menuitem", { name: "Quit" }));
    await step();
    expect(bridge.names()).toEqual(["plugin:process|exit"]);
    controller.dispose();
  });

  it("moves between the items with the arrow keys, Home and End, wrapping round", async () => {
    const { controller } = await openMenu();
    const menu = screen.getByRole("menu");
    const focused = () => document.activeElement?.textContent;
    const seen: (string | null | undefined)[] = [];
    for (const key of [
      "ArrowDown",
      "ArrowDown",
      "ArrowDown",
      "ArrowUp",
      "End",
      "Home",
      "ArrowUp",
    ]) {
      fireEvent.keyDown(menu, { key });
      seen.push(focused());
    }
    expect(seen).toEqual(["History", "Quit", "Settings", "Quit", "Quit", "Settings", "Quit"]);
    controller.dispose();
  });

  it("opens from the keyboard on the gear too", async () => {
    const { controller } = mount({ hasCompletedOnboarding: true });
    await step();
    fireEvent.keyDown(gear(), { key: "ArrowDown" });
    await step();
    expect(menuItems()).toEqual(["Settings", "History", "Quit"]);
    expect(screen.getByRole("menuitem", { name: "Settings" })).toHaveFocus();
    controller.dispose();
  });

  it.each<[string, () => void | Promise<void>]>([
    [
      "Escape, giving the focus back to the gear",
      () => {
        fireEvent.keyDown(screen.getByRole("menu"), { key: "Escape" });
      },
    ],
    [
      "Tab",
      () => {
        fireEvent.keyDown(screen.getByRole("menu"), { key: "Tab" });
      },
    ],
    [
      "a press elsewhere on the bar",
      () => {
        fireEvent.pointerDown(screen.getByText("Ready"));
      },
    ],
    [
      "the window losing the keyboard",
      () => {
        fireEvent.blur(window);
      },
    ],
    [
      "the pointer leaving the window for good",
      async () => {
        fireEvent.mouseLeave(document.documentElement);
        await step(MENU_LEAVE_GRACE_MS);
      },
    ],
  ])("closes on %s, doing nothing", async (what, closeIt) => {
    const { bridge, controller } = await openMenu();
    bridge.calls.length = 0;
    await act(async () => closeIt());
    await step();
    expect(menuItems()).toEqual([]);
    expect(bridge.names()).toEqual([]);
    if (what.startsWith("Escape")) expect(gear()).toHaveFocus();
    controller.dispose();
  });

  it("stays open while the pointer strays out and comes back, and closes when a recording starts", async () => {
    const { bridge, controller } = await openMenu();
    fireEvent.mouseLeave(document.documentElement);
    await step(MENU_LEAVE_GRACE_MS / 2);
    fireEvent.mouseEnter(document.documentElement);
    await step(MENU_LEAVE_GRACE_MS * 2);
    fireEvent.pointerDown(screen.getByRole("menuitem", { name: "History" }));
    await step();
    expect(menuItems()).toEqual(["Settings", "History", "Quit"]);

    await act(async () => bridge.emit("hotkey-pressed"));
    await step();
    expect(screen.getByText("Recording...")).toBeInTheDocument();
    expect(menuItems()).toEqual([]);
    controller.dispose();
  });
});
