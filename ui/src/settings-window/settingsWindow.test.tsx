import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MotionProvider } from "../root/MotionProvider";
import { FAKE_KEY, settle, setupSettings, type SetupOptions } from "../test/helpers";
import {
  DURATION_MARKS,
  durationSliderValue,
  formatDuration,
  volumeFromPercent,
  volumePercent,
} from "./sliderScales";
import { presetTooltip, POLISH_PRESETS } from "./choices";
import { SettingsWindow, type SettingsWindowProps } from "./SettingsWindow";
import { TabMemory, type SettingsTab } from "./settingsTabs";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.useRealTimers());

async function step(ms = 0) {
  await act(async () => {
    await settle();
    if (ms) await vi.advanceTimersByTimeAsync(ms);
  });
}

interface MountOptions extends SetupOptions {
  initialTab?: SettingsTab | null;
  tabMemory?: TabMemory;
  registration?: SettingsWindowProps["registration"];
  pasteTarget?: SettingsWindowProps["pasteTarget"];
}

async function mount({
  initialTab = null,
  tabMemory,
  registration,
  pasteTarget,
  ...setup
}: MountOptions = {}) {
  const env = await setupSettings({
    keys: { groq: FAKE_KEY },
    ...setup,
    stored: { hasCompletedOnboarding: true, ...setup.stored },
  });
  const reload = vi.fn();
  const onClose = vi.fn();
  const props = (tab: SettingsTab | null): SettingsWindowProps => ({
    isOpen: true,
    onClose,
    initialTab: tab,
    settings: env.settings,
    tabMemory: tabMemory ?? new TabMemory(),
    registration,
    reload,
    file: env.file,
    pasteTarget,
  });
  const view = render(
    <MotionProvider>
      <SettingsWindow {...props(initialTab)} />
    </MotionProvider>,
  );
  await step();
  const stored = () => env.bridge.disk.get("settings.json") ?? {};
  return { ...env, view, reload, onClose, stored, props };
}

const showTab = async (name: string) => {
  fireEvent.click(screen.getByRole("tab", { name }));
  await step();
};

describe("slider scales", () => {
  it.each([
    [30, "0:30"],
    [90, "1:30"],
    [300, "5:00"],
    [600, "10:00"],
  ])("shows %i seconds as %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });

  it("counts a missing or zero duration as 300 seconds", () => {
    expect([0, null, undefined, 120].map(durationSliderValue)).toEqual([300, 300, 300, 120]);
  });

  it("puts the marks at the durations they name", () => {
    expect(DURATION_MARKS.map((m) => [m.label, Number(m.position.toFixed(1))])).toEqual([
      ["30s", 0],
      ["2m", 15.8],
      ["5m", 47.4],
      ["8m", 78.9],
      ["10m", 100],
    ]);
  });

  it("maps the volume between whole percent and a fraction of 1", () => {
    expect([0, 0.07, 0.5, 0.555, 1].map(volumePercent)).toEqual([0, 7, 50, 56, 100]);
    expect([0, 7, 100].map(volumeFromPercent)).toEqual([0, 0.07, 1]);
  });

  it("names each preset's tooltip by its first word", () => {
    expect(POLISH_PRESETS.map(presetTooltip)).toEqual([
      "Apply Default style",
      "Apply Professional style",
      "Apply Casual style",
      "Apply Technical style",
    ]);
  });
});

describe("settings view tabs", () => {
  it("opens at the requested tab, else at the tab last used", async () => {
    const memory = new TabMemory();
    const first = await mount({ tabMemory: memory });
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Audio Settings");
    await showTab("Polish");
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("AI Polish");
    expect(console.log).toHaveBeenCalledWith("TabButton clicked:", "polish", "inactive");
    first.view.unmount();

    const second = await mount({ tabMemory: memory });
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("AI Polish");
    second.view.unmount();

    await mount({ tabMemory: memory, initialTab: "api" });
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("API Configuration");
    expect(screen.getByRole("tab", { name: "API" })).toHaveAttribute("aria-selected", "true");
    expect(memory.tab).toBe("api");
  });

  it("moves the window from the header but not from the close button, which closes", async () => {
    const { bridge, onClose } = await mount();
    bridge.calls.length = 0;
    fireEvent.mouseDown(screen.getByRole("button", { name: "Close settings" }));
    fireEvent.mouseDown(screen.getByRole("heading", { level: 1 }));
    await step();
    expect(bridge.names((cmd) => cmd.startsWith("plugin:window"))).toEqual([
      "plugin:window|start_dragging",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Close settings" }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe("microphone test", () => {
  const meter = () => Number(screen.getByRole("meter").getAttribute("aria-valuenow"));

  it("runs while open: level times 5 at most 1, restarted on a device change, stopped on close", async () => {
    const { bridge, settings, view } = await mount();
    expect(bridge.argsOf("start_mic_test")).toEqual([{ deviceId: null }]);

    act(() => bridge.emit("mic-test-level", 0.1));
    await step(20);
    expect(meter()).toBe(50);
    expect(screen.getByTestId("mic-test-icon")).toHaveAttribute("data-hearing", "true");
    act(() => bridge.emit("mic-test-level", 0.9));
    await step(20);
    expect(meter()).toBe(100);

    bridge.calls.length = 0;
    await act(() => settings.setSetting("audioDevice", "USB Microphone"));
    await step();
    expect(bridge.coreCommands()).toEqual(["stop_mic_test", "start_mic_test"]);
    expect(bridge.argsOf("start_mic_test")).toEqual([{ deviceId: "USB Microphone" }]);
    await step(20);
    expect(meter()).toBe(0);
    act(() => bridge.emit("mic-test-level", 0.01));
    await step(20);
    expect(meter()).toBe(5);
    expect(screen.getByTestId("mic-test-icon")).toHaveAttribute("data-hearing", "false");

    bridge.calls.length = 0;
    view.unmount();
    await step();
    expect(bridge.coreCommands()).toEqual(["stop_mic_test"]);
  });

  it("logs a failed start and stops before the page unloads", async () => {
    const env = await setupSettings({ stored: { hasCompletedOnboarding: true } });
    env.bridge.on("start_mic_test", () => {
      throw "No input device available";
    });
    render(
      <MotionProvider>
        <SettingsWindow isOpen onClose={() => {}} initialTab={null} settings={env.settings} />
      </MotionProvider>,
    );
    await step();
    expect(console.error).toHaveBeenCalledWith(
      "Failed to start mic test:",
      "No input device available",
    );
    env.bridge.calls.length = 0;
    window.dispatchEvent(new Event("pagehide"));
    await step();
    expect(env.bridge.coreCommands()).toEqual(["stop_mic_test"]);
  });
});

describe("audio tab", () => {
  it("writes language, feedback, volume and duration; shows the hotkey read-only", async () => {
    const { stored } = await mount({ stored: { maxDuration: 0 } });
    expect(screen.getByTestId("activation-hotkey")).toHaveTextContent("Ctrl+Space");
    expect(screen.getByTestId("activation-hotkey").querySelector("input")).toBeNull();

    fireEvent.change(screen.getByLabelText("Transcription Language"), { target: { value: "" } });
    await step();
    expect(stored().language).toBe("");

    const duration = screen.getByRole("slider", { name: "Max Recording Duration" });
    expect(duration).toHaveAttribute("min", "30");
    expect(duration).toHaveAttribute("max", "600");
    expect(duration).toHaveAttribute("step", "30");
    expect(duration).toHaveValue("300");
    expect(screen.getByText("5:00")).toBeInTheDocument();
    fireEvent.change(duration, { target: { value: "600" } });
    await step();
    expect(stored().maxDuration).toBe(600);
    expect(screen.getByText("10:00")).toBeInTheDocument();

    fireEvent.change(screen.getByRole("slider", { name: "Volume" }), { target: { value: "0" } });
    await step();
    expect(stored().audioFeedbackVolume).toBe(0);
    expect(screen.getByText("0%")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("switch", { name: "Play sound on record start/stop" }));
    await step();
    expect(stored().audioFeedbackEnabled).toBe(false);
    expect(screen.queryByRole("slider", { name: "Volume" })).toBeNull();
  });
});

describe("polish tab", () => {
  it.each([
    { provider: "local", stored: { polishEnabled: true }, usable: false },
    {
      provider: "local",
      stored: { polishEnabled: true, customServerUrl: "http://localhost:8080/v1" },
      usable: true,
    },
    { provider: "groq", stored: { polishEnabled: true }, usable: true },
  ])("under $provider with $stored: usable $usable", async ({ provider, stored, usable }) => {
    await mount({ initialTab: "polish", stored: { apiProvider: provider, ...stored } });
    const polishSwitch = screen.getByRole("switch", { name: "AI Polish" });
    expect(polishSwitch).toHaveAttribute("aria-checked", String(usable));
    expect(polishSwitch).toHaveProperty("disabled", !usable);
    const needs = screen.queryByTestId("polish-needs");
    if (usable) expect(needs).toBeNull();
    else
      expect(needs).toHaveTextContent(
        "Polishing on this computer needs a chat server: set its address under Custom on the API tab.",
      );
  });

  it("dims and disables preset and intensity while polish is off, and writes them when on", async () => {
    const { stored } = await mount({ initialTab: "polish" });
    const controls = screen.getByTestId("polish-controls");
    expect(controls).toHaveClass("opacity-50");
    for (const control of within(controls).getAllByRole("radio")) expect(control).toBeDisabled();
    expect(within(controls).getByRole("slider")).toBeDisabled();

    fireEvent.click(screen.getByRole("switch", { name: "AI Polish" }));
    await step();
    expect(stored().polishEnabled).toBe(true);
    expect(controls).not.toHaveClass("opacity-50");

    fireEvent.click(screen.getByRole("radio", { name: "Technical" }));
    fireEvent.change(screen.getByRole("slider", { name: "Refinement Intensity" }), {
      target: { value: "0" },
    });
    await step();
    expect(stored()).toMatchObject({ polishPreset: "Technical", polishIntensity: 0 });
    expect(screen.getByRole("radio", { name: "Technical" })).toHaveAttribute(
      "aria-checked",
      "true",
    );
    expect(screen.getByText("0%")).toBeInTheDocument();
  });

  it("shows a tooltip after the pointer rests 0.2 s, and follows the switch", async () => {
    await mount({ initialTab: "polish" });
    const polishSwitch = screen.getByRole("switch", { name: "AI Polish" });
    fireEvent.pointerEnter(polishSwitch.parentElement!);
    await step(150);
    expect(screen.queryByRole("tooltip")).toBeNull();
    await step(60);
    expect(screen.getByRole("tooltip")).toHaveTextContent("Enable AI Polish");
    fireEvent.click(polishSwitch);
    await step();
    expect(screen.getByRole("tooltip")).toHaveTextContent("Disable AI Polish");
    fireEvent.pointerLeave(polishSwitch.parentElement!);
    expect(screen.queryByRole("tooltip")).toBeNull();

    const preset = screen.getByRole("radio", { name: "Default (Balanced)" }).parentElement!;
    fireEvent.pointerEnter(preset);
    await step(200);
    expect(screen.getByRole("tooltip")).toHaveTextContent("Apply Default style");
    fireEvent.pointerDown(preset);
    await step(400);
    expect(screen.queryByRole("tooltip")).toBeNull(); // a press hides it until the pointer returns
  });
});

describe("vocabulary tab", () => {
  const termField = () => screen.getByRole("textbox", { name: "New term" });
  const typeTerm = (text: string) => fireEvent.change(termField(), { target: { value: text } });
  const listedTerms = () =>
    within(screen.getByRole("list", { name: "Terms" }))
      .getAllByRole("listitem")
      .map((item) => item.textContent);

  it("sits between Polish and Advanced in the rail", async () => {
    await mount({ initialTab: "vocabulary" });
    expect(screen.getAllByRole("tab").map((tab) => tab.getAttribute("aria-label"))).toEqual([
      "Audio",
      "API",
      "Polish",
      "Vocabulary",
      "Advanced",
    ]);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Vocabulary");
  });

  it("adds a term by Enter or Add, trimmed, and removes one; each change is saved", async () => {
    const { stored } = await mount({
      initialTab: "vocabulary",
      stored: { vocabulary: ["Sonorix"] },
    });
    typeTerm("  Nguyễn ");
    fireEvent.keyDown(termField(), { key: "Enter" });
    await step();
    typeTerm("c++");
    fireEvent.click(screen.getByRole("button", { name: "Add term" }));
    await step();
    expect(listedTerms()).toEqual(["Sonorix", "Nguyễn", "c++"]);
    expect(stored().vocabulary).toEqual(["Sonorix", "Nguyễn", "c++"]);
    expect(termField()).toHaveValue("");

    fireEvent.click(screen.getByRole("button", { name: "Remove Sonorix" }));
    await step();
    expect(listedTerms()).toEqual(["Nguyễn", "c++"]);
    expect(stored().vocabulary).toEqual(["Nguyễn", "c++"]);
  });

  it.each([
    ["an empty term", "   ", "Enter a term."],
    ["a term over 100 characters", "x".repeat(101), "Terms are at most 100 characters."],
    ["a term already listed in another case", "SONORIX", "Already in the list."],
  ])("refuses %s with a reason, until the field changes", async (_name, text, reason) => {
    const { stored } = await mount({
      initialTab: "vocabulary",
      stored: { vocabulary: ["Sonorix"] },
    });
    typeTerm(text);
    fireEvent.keyDown(termField(), { key: "Enter" });
    await step();
    expect(screen.getByRole("alert")).toHaveTextContent(reason);
    expect(termField()).toHaveAttribute("aria-invalid", "true");
    expect(termField()).toHaveValue(text);
    expect(stored().vocabulary).toEqual(["Sonorix"]);
    typeTerm("Sonor");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("says how many of the last terms do not fit into the hint", async () => {
    const vocabulary = ["a", "b", "c", "d", "e", "f", "g", "h", "i"].map((l) => l.repeat(100));
    await mount({ initialTab: "vocabulary", stored: { vocabulary } });
    const line = (start: string) =>
      `${start} fit into the hint sent with each recording (about 800 characters).`;
    expect(screen.getByText(line("The last 2 terms do not"))).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: `Remove ${"i".repeat(100)}` }));
    await step();
    expect(screen.getByText(line("The last term does not"))).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: `Remove ${"a".repeat(100)}` }));
    await step();
    expect(screen.queryByText(/fit into the hint/)).toBeNull();
  });

  it("adds a rule from the add row, refusing one with nothing to replace", async () => {
    const { stored } = await mount({ initialTab: "vocabulary" });
    const from = screen.getByRole("textbox", { name: "From" });
    const to = screen.getByRole("textbox", { name: "To" });
    fireEvent.change(to, { target: { value: "GPT" } });
    fireEvent.click(screen.getByRole("button", { name: "Add replacement" }));
    await step();
    expect(screen.getByRole("alert")).toHaveTextContent("Enter the words to replace.");
    expect(stored().replacements).toBeUndefined();

    fireEvent.change(from, { target: { value: " chat gpt " } });
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.keyDown(to, { key: "Enter" });
    await step();
    expect(stored().replacements).toEqual([{ from: "chat gpt", to: "GPT" }]);
    expect(from).toHaveValue("");
    expect(to).toHaveValue("");
    expect(screen.getByRole("textbox", { name: "From, rule 1" })).toHaveValue("chat gpt");
    expect(screen.getByRole("textbox", { name: "To, rule 1" })).toHaveValue("GPT");
  });

  it("edits a rule in place, keeps its words while its From is empty, and removes it", async () => {
    const { stored } = await mount({
      initialTab: "vocabulary",
      stored: {
        replacements: [
          { from: "teh", to: "the" },
          { from: "gpt", to: "GPT" },
        ],
      },
    });
    const field = (name: string) => screen.getByRole("textbox", { name });
    fireEvent.change(field("To, rule 1"), { target: { value: "the end " } });
    await step();
    expect(field("To, rule 1")).toHaveValue("the end "); // as typed, while it has the focus
    fireEvent.blur(field("To, rule 1"));
    expect(field("To, rule 1")).toHaveValue("the end");
    const edited = [
      { from: "teh", to: "the end" },
      { from: "gpt", to: "GPT" },
    ];
    expect(stored().replacements).toEqual(edited);

    fireEvent.change(field("From, rule 2"), { target: { value: "" } });
    await step();
    expect(screen.getByRole("alert")).toHaveTextContent("Enter the words to replace.");
    expect(stored().replacements).toEqual(edited);
    fireEvent.blur(field("From, rule 2"));
    expect(field("From, rule 2")).toHaveValue("gpt");
    expect(screen.queryByRole("alert")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Remove rule for teh" }));
    await step();
    expect(stored().replacements).toEqual([{ from: "gpt", to: "GPT" }]);
    expect(field("From, rule 1")).toHaveValue("gpt");
    expect(screen.queryByRole("textbox", { name: "From, rule 2" })).toBeNull();
  });
});

describe("advanced tab", () => {
  function registration(fail?: "enable" | "disable") {
    const order: string[] = [];
    const fake = {
      enable: vi.fn(async () => {
        order.push("enable");
        if (fail === "enable") throw "Failed to enable autostart: read-only folder";
      }),
      disable: vi.fn(async () => {
        order.push("disable");
        if (fail === "disable") throw "Failed to disable autostart: busy";
      }),
    };
    return { fake, order };
  }

  it("registers start at login first, then stores the setting; off the same way", async () => {
    const { fake, order } = registration();
    const { bridge } = await mount({ initialTab: "advanced", registration: fake });
    bridge.on("plugin:store|save", () => {
      order.push("save");
      return null;
    });
    const startAtLogin = screen.getByRole("switch", { name: "Start at Login" });
    fireEvent.click(startAtLogin);
    await step();
    expect(order).toEqual(["enable", "save"]);
    expect(startAtLogin).toHaveAttribute("aria-checked", "true");
    fireEvent.click(startAtLogin);
    await step();
    expect(order).toEqual(["enable", "save", "disable", "save"]);
    expect(startAtLogin).toHaveAttribute("aria-checked", "false");
    expect(fake.enable).toHaveBeenCalledOnce();
  });

  it.each([
    ["enable", false],
    ["disable", true],
  ] as const)("keeps the setting when %s fails", async (failing, startOnBoot) => {
    const { fake } = registration(failing);
    const { settings, stored } = await mount({
      initialTab: "advanced",
      registration: fake,
      stored: { startOnBoot },
    });
    fireEvent.click(screen.getByRole("switch", { name: "Start at Login" }));
    await step();
    expect(console.error).toHaveBeenCalledWith(
      "Failed to toggle autostart:",
      expect.stringContaining(`Failed to ${failing} autostart`),
    );
    expect(settings.getState().startOnBoot).toBe(startOnBoot);
    expect(stored().startOnBoot).toBe(startOnBoot);
    expect(screen.getByRole("switch", { name: "Start at Login" })).toBeEnabled();
  });

  it("offers the paste methods and writes the one chosen", async () => {
    const { stored } = await mount({ initialTab: "advanced" });
    const select = screen.getByRole("combobox", { name: "Paste with" });
    expect(select).toHaveValue("automatic");
    expect(
      within(select)
        .getAllByRole("option")
        .map((o) => [o.getAttribute("value"), o.textContent]),
    ).toEqual([
      ["automatic", "Automatic"],
      ["control-v", "Control+V"],
      ["control-shift-v", "Control+Shift+V"],
      ["shift-insert", "Shift+Insert"],
      ["type", "Type the text"],
    ]);
    expect(
      screen.getByText(
        "Automatic uses Control+Shift+V in terminals, Shift+Insert in xterm, urxvt and Emacs, Control+V elsewhere.",
      ),
    ).toBeInTheDocument();
    fireEvent.change(select, { target: { value: "shift-insert" } });
    await step();
    expect(stored().pasteMethod).toBe("shift-insert");
    expect(select).toHaveValue("shift-insert");
  });

  describe("programs with their own paste keys", () => {
    const list = () => screen.queryByRole("list", { name: "Programs with their own paste keys" });
    const rows = () =>
      within(list()!)
        .getAllByRole("listitem")
        .map((row) => [
          row.querySelector("span")?.textContent,
          (within(row).getByRole("combobox") as HTMLSelectElement).value,
        ]);

    it("adds the program the last text went to with one click, with the method it got", async () => {
      const { stored, view, props } = await mount({
        initialTab: "advanced",
        pasteTarget: { program: "Emacs", method: "shift-insert" },
      });
      expect(list()).toBeNull();
      expect(screen.getByText(/None yet/)).toBeInTheDocument();
      fireEvent.click(screen.getByRole("button", { name: "Add Emacs" }));
      await step();
      expect(stored().programPasteMethods).toEqual([{ program: "Emacs", method: "shift-insert" }]);
      const select = screen.getByRole("combobox", { name: "Paste into Emacs with" });
      expect(select).toHaveValue("shift-insert");
      // A program's own choice is a method: "Automatic" is what the others get.
      expect(
        within(select)
          .getAllByRole("option")
          .map((o) => o.getAttribute("value")),
      ).toEqual(["control-v", "control-shift-v", "shift-insert", "type"]);
      // Listed once: the offer goes, also for the same program in another case.
      expect(screen.queryByRole("button", { name: "Add Emacs" })).toBeNull();
      view.rerender(
        <MotionProvider>
          <SettingsWindow
            {...props("advanced")}
            pasteTarget={{ program: "EMACS", method: "type" }}
          />
        </MotionProvider>,
      );
      expect(screen.queryByRole("button", { name: /^Add / })).toBeNull();
    });

    it("changes and removes a listed program, and the list survives a reopening", async () => {
      const first = await mount({
        initialTab: "advanced",
        stored: {
          programPasteMethods: [
            { program: "XTerm", method: "shift-insert" },
            { program: "Mousepad", method: "type" },
          ],
        },
        pasteTarget: { program: "Zenity", method: "control-v" },
      });
      fireEvent.change(screen.getByRole("combobox", { name: "Paste into XTerm with" }), {
        target: { value: "control-shift-v" },
      });
      fireEvent.click(screen.getByRole("button", { name: "Add Zenity" }));
      await step();
      fireEvent.click(screen.getByRole("button", { name: "Remove Mousepad" }));
      await step();
      const kept = [
        { program: "XTerm", method: "control-shift-v" },
        { program: "Zenity", method: "control-v" },
      ];
      expect(first.stored().programPasteMethods).toEqual(kept);
      first.view.unmount();

      await mount({ initialTab: "advanced", stored: { programPasteMethods: kept } });
      expect(rows()).toEqual([
        ["XTerm", "control-shift-v"],
        ["Zenity", "control-v"],
      ]);
    });
  });

  it("writes keep history and auto-copy", async () => {
    const { stored } = await mount({ initialTab: "advanced" });
    fireEvent.click(screen.getByRole("switch", { name: "Keep History" }));
    fireEvent.click(screen.getByRole("switch", { name: "Auto-Copy to Clipboard" }));
    await step();
    expect(stored()).toMatchObject({ keepHistory: true, autoCopy: true });
  });
});

describe("the log folder", () => {
  it("is opened by the core, which knows the folder: the page sends no path", async () => {
    const { bridge } = await mount({ initialTab: "advanced" });
    fireEvent.click(screen.getByRole("button", { name: "Open Log Folder" }));
    await step();
    expect(bridge.argsOf("plugin:opener|open_log_folder")).toEqual([{}]);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("says why when the folder cannot be opened, until the next try", async () => {
    const { bridge } = await mount({ initialTab: "advanced" });
    bridge.on("plugin:opener|open_log_folder", () => {
      throw "There is no log folder at /home/ada/.local/state/sonorix";
    });
    fireEvent.click(screen.getByRole("button", { name: "Open Log Folder" }));
    await step();
    expect(screen.getByRole("alert")).toHaveTextContent(
      "There is no log folder at /home/ada/.local/state/sonorix",
    );
    bridge.on("plugin:opener|open_log_folder", () => null);
    fireEvent.click(screen.getByRole("button", { name: "Open Log Folder" }));
    await step();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("Clear All Data", () => {
  const openDialog = () => {
    fireEvent.click(screen.getByRole("button", { name: "Clear All Data" }));
    return screen.getByRole("alertdialog", { name: "Clear All Data?" });
  };

  it("closes on Cancel and on the backdrop without clearing", async () => {
    const { bridge, reload } = await mount({ initialTab: "advanced" });
    openDialog();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    openDialog();
    fireEvent.click(screen.getByTestId("clear-data-backdrop"));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    await step();
    expect(bridge.names((cmd) => cmd === "plugin:store|clear")).toEqual([]);
    expect(reload).not.toHaveBeenCalled();
  });

  it("empties and saves the file, stops the mic test, then reloads; keys and autostart stay", async () => {
    const { bridge, reload, stored } = await mount({
      initialTab: "advanced",
      stored: { keepHistory: true, history: [{ id: "1", text: "old" }] },
    });
    bridge.calls.length = 0;
    bridge.on("stop_mic_test", () => {
      expect(reload).not.toHaveBeenCalled();
      throw "Failed to lock mic test state"; // ignored
    });
    expect(openDialog()).toHaveTextContent(
      "This will delete your history and reset all settings. This action cannot be undone.",
    );
    fireEvent.click(screen.getByRole("button", { name: "Clear All" }));
    await step();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(stored()).toEqual({});
    expect(bridge.names((cmd) => !cmd.startsWith("plugin:store|get"))).toEqual([
      "plugin:store|clear",
      "plugin:store|save",
      "stop_mic_test",
    ]);
    expect(reload).toHaveBeenCalledOnce();
  });

  it("still stops the mic test and reloads when clearing fails", async () => {
    const { bridge, reload } = await mount({ initialTab: "advanced" });
    bridge.on("plugin:store|clear", () => {
      throw "disk full";
    });
    openDialog();
    bridge.calls.length = 0;
    fireEvent.click(screen.getByRole("button", { name: "Clear All" }));
    await step();
    expect(console.error).toHaveBeenCalledWith("Failed to clear data:", "disk full");
    expect(bridge.coreCommands()).toEqual(["stop_mic_test"]);
    expect(reload).toHaveBeenCalledOnce();
  });
});
