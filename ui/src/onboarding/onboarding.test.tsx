import { act, fireEvent, render, renderHook, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MotionProvider } from "../root/MotionProvider";
import { deferred, settle, setupSettings, type SetupOptions } from "../test/helpers";
import { OnboardingWizard } from "./OnboardingWizard";
import { useMicTest } from "./useMicTest";

const GROQ_KEY = "gsk_FAKE_test_0000000000";

let errors: unknown[][];
beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  errors = [];
  vi.spyOn(console, "error").mockImplementation((...args: unknown[]) => void errors.push(args));
});
afterEach(() => vi.useRealTimers());

async function flush(ms = 0) {
  await act(async () => {
    await settle();
    await vi.advanceTimersByTimeAsync(ms || 1);
    await settle();
  });
}

/** The core's answer to the key check: by default the listing accepts the key and has the model. */
type ListingAnswer = { outcome: string; detail: string; modelListed?: boolean | null };
const LISTED: ListingAnswer = { outcome: "success", detail: "", modelListed: true };

async function mount(options: SetupOptions = {}, listing: () => ListingAnswer = () => LISTED) {
  const env = await setupSettings(options);
  env.bridge.on("test_connection", listing);
  const view = render(
    <MotionProvider>
      <OnboardingWizard settings={env.settings} />
    </MotionProvider>,
  );
  await flush();
  return { ...env, view };
}

const stepId = () => screen.getByTestId("onboarding").dataset.step;
const progress = () => Number(screen.getByTestId("onboarding-progress").dataset.share);
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const keyField = () => screen.getByLabelText<HTMLInputElement>("API Key");
const typeKey = (text: string) => fireEvent.change(keyField(), { target: { value: text } });
async function click(name: string | RegExp) {
  fireEvent.click(button(name));
  await flush();
}

/** Walks to the hardware step with the provider "custom" (no key needed). */
async function mountAtHardware(options: SetupOptions = {}) {
  const env = await mount({ ...options, stored: { apiProvider: "custom", ...options.stored } });
  await click("Get Started");
  await click(/Connect & Continue/);
  expect(stepId()).toBe("hardware");
  env.bridge.calls.length = 0;
  return env;
}

describe("wizard navigation", () => {
  it("walks the five steps forward and back with the progress bar, and finishes onboarding", async () => {
    const { bridge, settings } = await mount();
    expect([stepId(), progress()]).toEqual(["welcome", 0.2]);

    await click("Get Started");
    expect([stepId(), progress()]).toEqual(["api", 0.4]);
    expect(screen.queryByRole("button", { name: "Back" })).toBeNull();
    typeKey(GROQ_KEY);
    await click(/Connect & Continue/);
    expect([stepId(), progress()]).toEqual(["hardware", 0.6]);

    await click("Back");
    expect(stepId()).toBe("api");
    expect(keyField().value).toBe(GROQ_KEY); // what was typed is still there
    await click(/Connect & Continue/);
    await click(/Everything's Working/);
    expect([stepId(), progress()]).toEqual(["hotkey", 0.8]);
    await click("Back");
    expect(stepId()).toBe("hardware");
    await click(/Everything's Working/);
    await click(/Looks Good/);
    expect([stepId(), progress()]).toEqual(["finish", 1]);
    expect(screen.queryByRole("button", { name: "Back" })).toBeNull();

    expect(settings.getState().hasCompletedOnboarding).toBe(false);
    await click("Start Using Sonorix");
    expect(settings.getState().hasCompletedOnboarding).toBe(true);
    expect(bridge.disk.get("settings.json")).toMatchObject({ hasCompletedOnboarding: true });
  });

  it("names the hotkey in force on the last page", async () => {
    await mount({ stored: { apiProvider: "custom", hotkey: "Ctrl+Alt+D" } });
    await click("Get Started");
    await click(/Connect & Continue/);
    await click(/Everything's Working/);
    await click(/Looks Good/);
    expect(screen.getByText(/anytime to start dictating/).textContent).toBe(
      "Sonorix is ready. Press Ctrl+Alt+D anytime to start dictating.",
    );
  });

  it("takes one step for a double click on a step that is already leaving", async () => {
    await mount();
    const getStarted = button("Get Started");
    fireEvent.click(getStarted);
    fireEvent.click(getStarted);
    await flush();
    expect(stepId()).toBe("api");
  });

  it("starts afresh at the first step each time it is shown, with the stored choices kept", async () => {
    const env = await mount({
      stored: { apiProvider: "openai" },
      keys: { openai: "sk-FAKE-0000" },
    });
    await click("Get Started");
    expect(screen.getByRole("radio", { name: /OpenAI/ })).toHaveAttribute("aria-checked", "true");
    env.view.unmount();
    render(
      <MotionProvider>
        <OnboardingWizard settings={env.settings} />
      </MotionProvider>,
    );
    await flush();
    expect(stepId()).toBe("welcome");
    await click("Get Started");
    // The stored key fills the field, so the wizard can go on without typing it again.
    expect(keyField().value).toBe("sk-FAKE-0000");
    expect(button(/Connect & Continue/)).toBeEnabled();
  });
});

describe('"Connect & Continue"', () => {
  it.each([
    { provider: "groq", typed: "", enabled: false, stored: null },
    { provider: "groq", typed: "gsk_1", enabled: false, stored: null }, // 5 characters
    { provider: "openai", typed: "sk-12", enabled: false, stored: null },
    { provider: "groq", typed: "gsk_12", enabled: true, stored: "gsk_12" },
    { provider: "openai", typed: "  sk-1", enabled: true, stored: "  sk-1" }, // spaces count
    { provider: "groq", typed: "      ", enabled: true, stored: null }, // only blanks: nothing stored
    { provider: "custom", typed: "", enabled: true, stored: null },
    { provider: "custom", typed: "ab", enabled: true, stored: "ab" },
  ])("$provider with $typed.length characters: enabled $enabled", async (c) => {
    const { bridge, settings } = await mount({ stored: { apiProvider: c.provider } });
    await click("Get Started");
    typeKey(c.typed);
    await flush();
    expect(button(/Connect & Continue/)).toHaveProperty("disabled", !c.enabled);
    fireEvent.keyDown(keyField(), { key: "Enter" });
    await flush();
    expect(stepId()).toBe(c.enabled ? "hardware" : "api");
    expect(bridge.argsOf("set_provider_api_key")).toEqual(
      c.stored === null ? [] : [{ name: c.provider, key: c.stored }],
    );
    if (c.stored !== null) expect(settings.getState().apiKey).toBe(c.stored);
  });

  it("stays on the step when the key cannot be stored", async () => {
    const { bridge } = await mount();
    bridge.on("set_provider_api_key", () => {
      throw "Cannot create an item in a locked collection";
    });
    await click("Get Started");
    typeKey(GROQ_KEY);
    await click(/Connect & Continue/);
    expect(stepId()).toBe("api");
    expect(errors).toContainEqual([
      "Failed to save groq API key:",
      "Cannot create an item in a locked collection",
    ]);
    expect(button(/Connect & Continue/)).toBeEnabled();
  });

  it("checks the key it was given, and stays on the step saying why when the listing disagrees", async () => {
    let answer: ListingAnswer = { outcome: "rejected", detail: '{"error":"invalid_api_key"}' };
    const { bridge } = await mount({ stored: { apiProvider: "groq" } }, () => answer);
    await click("Get Started");
    typeKey(GROQ_KEY);
    await click(/Connect & Continue/);
    expect(bridge.argsOf("test_connection")).toEqual([
      { provider: "groq", apiKey: GROQ_KEY, model: "whisper-large-v3-turbo" },
    ]);
    expect(stepId()).toBe("api");
    expect(screen.getByRole("alert")).toHaveTextContent("The provider did not accept this key");

    answer = { ...LISTED, modelListed: false };
    await click(/Connect & Continue/);
    expect(stepId()).toBe("api");
    expect(screen.getByRole("alert")).toHaveTextContent(
      "The key works, but the provider does not list the model “whisper-large-v3-turbo”: choose another model.",
    );
    expect(screen.queryByText(/Connection Successful/)).toBeNull();
    expect(bridge.argsOf("set_provider_api_key")).toEqual([]);

    // Another model: the sentence goes, and a listing that has it lets the wizard go on.
    fireEvent.change(screen.getByLabelText("STT Model"), { target: { value: "whisper-large-v3" } });
    await flush();
    expect(screen.queryByRole("alert")).toBeNull();
    answer = LISTED;
    await click(/Connect & Continue/);
    expect(bridge.argsOf("test_connection").at(-1)).toEqual({
      provider: "groq",
      apiKey: GROQ_KEY,
      model: "whisper-large-v3",
    });
    expect(stepId()).toBe("hardware");
    expect(bridge.argsOf("set_provider_api_key")).toEqual([{ name: "groq", key: GROQ_KEY }]);
  });

  it('"Custom" writes the model "whisper"; the help line follows the provider', async () => {
    const { settings } = await mount();
    await click("Get Started");
    expect(button("How to get one →")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("radio", { name: /Custom/ }));
    await flush();
    expect(settings.getState()).toMatchObject({ apiProvider: "custom", sttModel: "whisper" });
    expect(screen.getByText(/Configure your local endpoint in Settings later\./)).toBeVisible();
    expect(keyField()).toHaveAttribute("placeholder", "API key (if required)");
    fireEvent.click(screen.getByRole("radio", { name: /OpenAI/ }));
    await flush();
    expect(screen.getByRole("link", { name: "Get one from OpenAI" })).toBeInTheDocument();
    expect(keyField()).toHaveAttribute("placeholder", "sk-...");
  });
});

describe("the provider step under On this computer", () => {
  const MB = 1024 * 1024;
  const model = (id: string, name: string, installed = false) => ({
    id,
    file: `ggml-${id}.bin`,
    name,
    sizeBytes: 142 * MB,
    multilingual: !id.endsWith(".en"),
    installed,
    partialBytes: 0,
    downloading: false,
    secondsPerDictation: 1,
  });
  const listingWith = (installed: string[]) => ({
    folder: "/tmp/models",
    diskUsedBytes: installed.length * 142 * MB,
    freeBytes: 9000 * MB,
    models: [
      model("tiny.en", "Tiny (English)", installed.includes("tiny.en")),
      model("base.en", "Base (English)", installed.includes("base.en")),
    ],
    otherFiles: [],
  });

  async function mountLocal(installed: string[]) {
    const env = await mount();
    const current = { listing: listingWith(installed) };
    env.bridge.on("list_local_models", () => current.listing);
    await click("Get Started");
    fireEvent.click(screen.getByRole("radio", { name: /On this computer/ }));
    await flush();
    return { ...env, current };
  }

  it("goes on only once a model downloaded in the step is on the computer, asking no key", async () => {
    const { bridge, settings, current } = await mountLocal([]);
    expect(screen.getByText(/one-time model download/)).toBeVisible();
    expect(screen.queryByLabelText("API Key")).toBeNull();
    expect(button(/Connect & Continue/)).toBeDisabled();

    const base = screen.getByRole("group", { name: "Base (English)" });
    fireEvent.click(within(base).getByRole("button", { name: "Download" }));
    await flush();
    expect(bridge.argsOf("download_local_model")).toEqual([{ id: "base.en" }]);
    bridge.emit("local-model-download", {
      id: "base.en",
      state: "downloading",
      receivedBytes: 71 * MB,
      totalBytes: 142 * MB,
      bytesPerSecond: 5 * MB,
      secondsLeft: 14,
      error: null,
    });
    await flush();
    expect(within(base).getByRole("progressbar")).toHaveAttribute("aria-valuenow", "50");
    expect(button(/Connect & Continue/)).toBeDisabled();

    current.listing = listingWith(["base.en"]);
    bridge.emit("local-model-download", {
      id: "base.en",
      state: "done",
      receivedBytes: 142 * MB,
      totalBytes: 142 * MB,
      bytesPerSecond: null,
      secondsLeft: 0,
      error: null,
    });
    await flush();
    expect(button(/Connect & Continue/)).toBeEnabled();
    await click(/Connect & Continue/);
    expect(stepId()).toBe("hardware");
    expect(settings.getState()).toMatchObject({
      apiProvider: "local",
      localModel: "ggml-base.en.bin",
    });
    expect(bridge.names()).not.toContain("set_provider_api_key");
    expect(bridge.names()).not.toContain("test_connection");
  });

  it("goes on at once with a model already there, taking it into use", async () => {
    const { settings } = await mountLocal(["tiny.en"]);
    expect(button(/Connect & Continue/)).toBeEnabled();
    await click(/Connect & Continue/);
    expect(stepId()).toBe("hardware");
    expect(settings.getState().localModel).toBe("ggml-tiny.en.bin");
  });
});

describe("the microphone test of the hardware step", () => {
  it.each([
    { leave: /Everything's Working/, to: "hotkey" },
    { leave: "Back", to: "api" },
  ])("is stopped before $to is shown", async ({ leave, to }) => {
    const { bridge } = await mountAtHardware({ stored: { audioDevice: "USB Microphone" } });
    await click("Test Microphone");
    expect(bridge.argsOf("start_mic_test")).toEqual([{ deviceId: "USB Microphone" }]);
    expect(button("Stop Testing")).toBeInTheDocument();
    expect(screen.getByText("Speak now to see the levels")).toBeInTheDocument();

    const stopping = deferred<null>();
    bridge.on("stop_mic_test", () => stopping.promise);
    fireEvent.click(button(leave));
    await flush();
    expect(stepId()).toBe("hardware"); // waits for the stop
    expect(bridge.coreCommands()).toEqual(["start_mic_test", "stop_mic_test"]);
    stopping.resolve(null);
    await flush();
    expect(stepId()).toBe(to);
  });

  it("starts with the system default as null and stops on a second click", async () => {
    const { bridge } = await mountAtHardware();
    await click("Test Microphone");
    expect(bridge.argsOf("start_mic_test")).toEqual([{ deviceId: null }]);
    await click("Stop Testing");
    expect(bridge.coreCommands()).toEqual(["start_mic_test", "stop_mic_test"]);
    expect(button("Test Microphone")).toBeInTheDocument();
    expect(screen.getByText("Click the button to start the test")).toBeInTheDocument();
    // Leaving the step now needs no further stop.
    await click(/Everything's Working/);
    expect(bridge.coreCommands()).toEqual(["start_mic_test", "stop_mic_test"]);
  });

  it("undoes a start that was still on its way when the step was left", async () => {
    const { bridge } = await mountAtHardware();
    const starting = deferred<null>();
    bridge.on("start_mic_test", () => starting.promise);
    fireEvent.click(button("Test Microphone"));
    await flush();
    await click(/Everything's Working/);
    expect(stepId()).toBe("hotkey");
    starting.resolve(null);
    await flush();
    expect(bridge.coreCommands()).toEqual(["start_mic_test", "stop_mic_test"]);
  });

  it("stops a running test when the wizard goes away", async () => {
    const { bridge, view } = await mountAtHardware();
    await click("Test Microphone");
    view.unmount();
    await flush();
    expect(bridge.coreCommands()).toEqual(["start_mic_test", "stop_mic_test"]);
  });

  it("takes the levels as reported, only while the test runs", async () => {
    const { bridge } = await setupSettings();
    const { result } = renderHook(() => useMicTest("default"));
    await flush();
    bridge.emit("mic-test-level", 0.4);
    expect(result.current.level.get()).toBe(0); // no test yet
    await act(() => result.current.toggle());
    bridge.emit("mic-test-level", 0.25);
    bridge.emit("mic-test-level", 0.3);
    expect(result.current.level.get()).toBe(0.3); // not scaled
    await act(() => result.current.stop());
    expect(result.current.level.get()).toBe(0);
    bridge.emit("mic-test-level", 0.5);
    expect(result.current.level.get()).toBe(0);
  });

  it("logs a failed start and stays usable", async () => {
    const { bridge } = await mountAtHardware();
    bridge.on("start_mic_test", () => {
      throw "No input device available";
    });
    await click("Test Microphone");
    expect(errors).toContainEqual(["Failed to toggle mic test:", "No input device available"]);
    expect(button("Test Microphone")).toBeInTheDocument();
    await click(/Everything's Working/);
    expect(stepId()).toBe("hotkey");
  });
});
