import { act, fireEvent, render, renderHook, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MotionProvider } from "../root/MotionProvider";
import { deferred, settle, setupSettings } from "../test/helpers";
import { ApiTab } from "./ApiTab";
import { canConnect, useConnectStep } from "./useConnectStep";

const GROQ_KEY = "gsk_FAKE_test_0000000000";
const OPENAI_KEY = "sk-FAKE-test-0000000000";
const LOCAL_KEY = "local-FAKE-0000";

let errors: unknown[][];
beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  errors = [];
  vi.spyOn(console, "error").mockImplementation((...args: unknown[]) => void errors.push(args));
});
afterEach(() => {
  vi.useRealTimers();
});

async function step(ms = 0) {
  await act(async () => {
    await settle();
    if (ms) await vi.advanceTimersByTimeAsync(ms);
  });
}

type Answer = { outcome: string; detail: string; modelListed?: boolean | null };
const SUCCESS: Answer = { outcome: "success", detail: "" };
const REJECTED: Answer = { outcome: "rejected", detail: '{"error":"invalid_api_key"}' };

/** The tab, with the core answering "test_connection" through `answer`. */
async function mountTab(
  options: Parameters<typeof setupSettings>[0] = {},
  answer: () => Answer | Promise<Answer> = () => SUCCESS,
) {
  const env = await setupSettings(options);
  env.bridge.on("test_connection", answer);
  const view = render(
    <MotionProvider>
      <ApiTab settings={env.settings} />
    </MotionProvider>,
  );
  await step();
  return { ...env, tests: () => env.bridge.argsOf("test_connection"), view };
}

const keyField = () => screen.getByLabelText<HTMLInputElement>("API Key");
const testButton = () => screen.getByTestId("test-connection");
const provider = (name: string) => screen.getByRole("radio", { name: new RegExp(name) });
const type = (text: string) => fireEvent.change(keyField(), { target: { value: text } });
const click = async (element: HTMLElement) => {
  fireEvent.click(element);
  await step();
};
const keyCommands = (bridge: { argsOf(cmd: string): Record<string, unknown>[] }) =>
  bridge.argsOf("set_provider_api_key");

describe("connection test", () => {
  it.each([
    [SUCCESS, "Connection Successful", []],
    [{ outcome: "reachable", detail: "" }, "Server Reachable", []],
    [REJECTED, "Connection Failed", [["API Key Validation Failed:", REJECTED.detail]]],
    [
      { outcome: "unreachable", detail: "network error: Connection refused" },
      "Connection Failed",
      [["Network Error:", "network error: Connection refused"]],
    ],
  ])("the core's %j reads %s", async (answer, label, logged) => {
    const { tests } = await mountTab(
      { stored: { apiProvider: "custom", sttModel: "whisper" } },
      () => answer,
    );
    type(LOCAL_KEY);
    await click(testButton());
    expect(tests()).toEqual([
      {
        provider: "custom",
        apiKey: LOCAL_KEY,
        model: "whisper",
        serverUrl: "http://localhost:11434/v1",
        plainKeyAllowedFor: null,
      },
    ]);
    expect(testButton()).toHaveTextContent(label);
    expect(errors).toEqual(logged);
  });

  it("a listing without the chosen model says so instead of success, until another model is chosen", async () => {
    const { settings } = await mountTab(
      { stored: { apiProvider: "groq", sttModel: "whisper-large-v3" }, keys: { groq: GROQ_KEY } },
      () => ({ ...SUCCESS, modelListed: false }),
    );
    await click(testButton());
    expect(testButton()).toHaveTextContent("Model Not Listed");
    expect(testButton()).not.toHaveTextContent("Connection Successful");
    expect(screen.getByRole("alert")).toHaveTextContent(
      "The key works, but the provider does not list the model “whisper-large-v3”: choose another model.",
    );
    await act(async () => void (await settings.setSetting("sttModel", "whisper-large-v3-turbo")));
    await step();
    expect(testButton()).toHaveTextContent("Test Connection");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a failed call reads Connection Failed and never logs the key", async () => {
    await mountTab({ keys: { groq: GROQ_KEY } }, () => {
      throw "The Sonorix bridge is not available";
    });
    await click(testButton());
    expect(testButton()).toHaveTextContent("Connection Failed");
    expect(errors.map((e) => e[0])).toEqual(["Network Error:"]);
    expect(JSON.stringify(errors.map((e) => e.map(String)))).not.toContain(GROQ_KEY);
  });
});

describe("API tab key field", () => {
  it("refills with the selected provider's key on opening and on every provider change", async () => {
    const { settings, tests } = await mountTab(
      { stored: { apiProvider: "openai" }, keys: { groq: GROQ_KEY, openai: OPENAI_KEY } },
      () => REJECTED,
    );
    expect(keyField().value).toBe(OPENAI_KEY);
    await click(testButton());
    expect(testButton()).toHaveTextContent("Connection Failed");

    await click(provider("Groq"));
    expect(keyField().value).toBe(GROQ_KEY);
    expect(testButton()).toHaveTextContent("Test Connection");

    await click(provider("Custom"));
    expect(keyField().value).toBe("");
    expect(testButton()).toBeDisabled();

    // A provider change from elsewhere (the tray, the wizard) refills too.
    await act(() => settings.setSetting("apiProvider", "openai"));
    await step();
    expect(keyField().value).toBe(OPENAI_KEY);
    expect(tests()).toHaveLength(1);
  });

  it("a provider click writes the provider, then its default model, also when already selected", async () => {
    const { bridge, settings } = await mountTab({ stored: { sttModel: "whisper-large-v3" } });
    const sets = () =>
      bridge
        .argsOf("plugin:store|set")
        .filter((a) => a.key === "apiProvider" || a.key === "sttModel")
        .map((a) => [a.key, a.value]);
    await click(provider("Groq"));
    await click(provider("Custom"));
    expect(sets()).toEqual([
      ["apiProvider", "groq"],
      ["sttModel", "whisper-large-v3-turbo"],
      ["apiProvider", "custom"],
      ["sttModel", "whisper"],
    ]);
    // The custom model is a text field, written on every keystroke.
    fireEvent.change(screen.getByLabelText("STT Model"), { target: { value: "whisper-small" } });
    await step();
    expect(settings.getState().sttModel).toBe("whisper-small");
    expect(screen.getByPlaceholderText("e.g. whisper-large-v3, whisper")).toBeInTheDocument();
  });

  it.each([
    ["  gsk_spaced_key  ", "  gsk_spaced_key  ", "  gsk_spaced_key  "],
    ["   ", "", null],
    ["", "", null],
  ])("saves %j as %j; success for 2 s, then idle", async (typed, sent, stored) => {
    const { bridge, settings } = await mountTab({ keys: { groq: GROQ_KEY } });
    type(typed);
    await click(screen.getByRole("button", { name: "Save" }));
    expect(keyCommands(bridge)).toEqual([{ name: "groq", key: sent }]);
    expect(settings.getState().groqApiKey).toBe(stored);
    expect(settings.getState().apiKey).toBe(stored);
    expect(testButton()).toHaveTextContent("Connection Successful");
    await step(1999);
    expect(testButton()).toHaveTextContent("Connection Successful");
    await step(1);
    expect(testButton()).toHaveTextContent("Test Connection");
  });

  it("a failed save reads Connection Failed until the next action", async () => {
    const { bridge } = await mountTab({ keys: { groq: GROQ_KEY } });
    bridge.on("set_provider_api_key", () => {
      throw "Secret Service is not available";
    });
    await click(screen.getByRole("button", { name: "Save" }));
    expect(errors.map((e) => e[0])).toContain("Failed to save API key:");
    await step(5000);
    expect(testButton()).toHaveTextContent("Connection Failed");
  });

  it("the status is shared: a test after a save is not reset by the save's timer", async () => {
    const pending = deferred<Answer>();
    const { bridge } = await mountTab({ keys: { groq: GROQ_KEY } }, () => pending.promise);
    await click(screen.getByRole("button", { name: "Save" }));
    expect(testButton()).toHaveTextContent("Connection Successful");
    await step(1000);
    await click(testButton());
    expect(testButton()).toHaveTextContent("Testing Connection...");
    expect(testButton()).toBeDisabled();
    await act(async () => pending.resolve(REJECTED));
    await step(1500);
    expect(testButton()).toHaveTextContent("Connection Failed");
    expect(keyCommands(bridge)).toHaveLength(1); // a test stores nothing
  });

  it("drops a test result that arrives after the provider changed", async () => {
    const pending = deferred<Answer>();
    await mountTab({ keys: { groq: GROQ_KEY } }, () => pending.promise);
    await click(testButton());
    await click(provider("OpenAI"));
    await act(async () => pending.resolve(SUCCESS));
    await step();
    expect(testButton()).toHaveTextContent("Test Connection");
    expect(testButton()).toBeDisabled(); // no OpenAI key stored: the field is empty
  });

  it("Show and Hide flip the field between dots and text", async () => {
    await mountTab({ keys: { groq: GROQ_KEY } });
    expect(keyField()).toHaveAttribute("type", "password");
    expect(keyField()).toHaveAttribute("placeholder", "sk-...");
    await click(screen.getByRole("button", { name: "Show" }));
    expect(keyField()).toHaveAttribute("type", "text");
    await click(screen.getByRole("button", { name: "Hide" }));
    expect(keyField()).toHaveAttribute("type", "password");
  });

  it("Enter in the key field saves like the Save button", async () => {
    const { bridge } = await mountTab();
    type(GROQ_KEY);
    fireEvent.keyDown(keyField(), { key: "Enter" });
    await step();
    expect(keyCommands(bridge)).toEqual([{ name: "groq", key: GROQ_KEY }]);
  });
});

describe("key guide", () => {
  async function openGuide() {
    await click(screen.getByRole("button", { name: "Learn how to get one →" }));
    return screen.getByRole("dialog", { name: "Get API Key" });
  }

  it("is offered for Groq only and shows the five steps", async () => {
    await mountTab({ stored: { apiProvider: "openai" } });
    expect(screen.queryByText("Need a key?", { exact: false })).toBeNull();
    await click(provider("Groq"));
    const dialog = await openGuide();
    expect(
      within(dialog)
        .getAllByRole("heading", { level: 3 })
        .map((h) => h.textContent),
    ).toEqual([
      "Go to Groq Console",
      "Sign Up or Log In",
      "Navigate to API Keys",
      "Create New Key",
      "Copy Your Key",
    ]);
    expect(within(dialog).getByText("Free • ~2 mins")).toBeInTheDocument();
  });

  it("opens the console through the opener, and in a new window when the opener fails", async () => {
    const { bridge } = await mountTab();
    const popup = vi.spyOn(window, "open").mockImplementation(() => null);
    const dialog = await openGuide();
    await click(within(dialog).getByRole("button", { name: "Open Groq Console" }));
    expect(bridge.argsOf("plugin:opener|open_url")).toEqual([{ url: "https://console.groq.com" }]);
    expect(popup).not.toHaveBeenCalled();

    bridge.on("plugin:opener|open_url", () => {
      throw "no browser";
    });
    await click(within(dialog).getByRole("button", { name: "Open Groq Console" }));
    expect(popup).toHaveBeenCalledWith("https://console.groq.com", "_blank", "noopener,noreferrer");
  });

  it("copies the sample key and shows a tick for 2 s; backdrop and footer close it", async () => {
    await mountTab();
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    let dialog = await openGuide();
    expect(within(dialog).getByText("gsk_xxxxxxxxxxxx")).toBeInTheDocument();
    const copy = within(dialog).getByTitle("Copy to clipboard");
    await click(copy);
    expect(writeText).toHaveBeenCalledWith("gsk_xxxxxxxxxxxx");
    expect(copy.querySelector(".text-green-400")).not.toBeNull();
    await step(2000);
    expect(copy.querySelector(".text-green-400")).toBeNull();

    await click(dialog); // a click inside the panel keeps it open
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    await click(dialog.parentElement!);
    expect(screen.queryByRole("dialog")).toBeNull();

    dialog = await openGuide();
    await click(within(dialog).getByRole("button", { name: "I have my key" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("wizard key bound", () => {
  it.each([
    ["groq", "", false],
    ["groq", "gsk_a", false],
    ["groq", "gsk_ab", true],
    ["openai", "      ", true],
    ["custom", "", true],
  ])("%s with %j → %s", (selected, key, enabled) => {
    expect(canConnect(selected, key)).toBe(enabled);
  });
});

describe("wizard connect", () => {
  async function connectWith(
    selected: string,
    typed: string,
    failing = false,
    answer: () => Answer | Promise<Answer> = () => ({ ...SUCCESS, modelListed: true }),
  ) {
    const { bridge, settings } = await setupSettings({ stored: { apiProvider: selected } });
    bridge.on("test_connection", answer);
    if (failing)
      bridge.on("set_provider_api_key", () => {
        throw "Secret Service is not available";
      });
    const { result } = renderHook(() => useConnectStep(settings));
    act(() => result.current.setKeyInput(typed));
    let moved = false;
    await act(async () => void (moved = await result.current.connect()));
    return {
      moved,
      sent: keyCommands(bridge),
      apiKey: settings.getState().apiKey,
      checked: bridge.argsOf("test_connection"),
      problem: result.current.problem,
    };
  }

  it.each([
    ["custom", "", true, []],
    ["custom", "   ", true, []],
    ["groq", "gsk_a", false, []],
    ["groq", " gsk_FAKE ", true, [{ name: "groq", key: " gsk_FAKE " }]],
    ["openai", "      ", true, []],
  ])("%s with %j: moves on %s, stores %j", async (selected, typed, moves, sent) => {
    const result = await connectWith(selected, typed);
    expect(result.moved).toBe(moves);
    expect(result.sent).toEqual(sent);
  });

  it("checks the typed key with the chosen model before storing it; a custom server is not asked", async () => {
    const groq = await connectWith("groq", GROQ_KEY);
    expect(groq.checked).toEqual([
      { provider: "groq", apiKey: GROQ_KEY, model: "whisper-large-v3-turbo" },
    ]);
    expect(groq.sent).toEqual([{ name: "groq", key: GROQ_KEY }]);
    expect(groq.problem).toBeNull();
    const custom = await connectWith("custom", LOCAL_KEY);
    expect(custom.checked).toEqual([]);
    expect(custom.moved).toBe(true);
  });

  it.each([
    [
      { ...SUCCESS, modelListed: false },
      "The key works, but the provider does not list the model “whisper-large-v3-turbo”: choose another model.",
    ],
    [REJECTED, "The provider did not accept this key: check it and try again."],
    [
      { outcome: "unreachable", detail: "network error: Connection refused" },
      "The provider could not be reached: check the internet connection and try again.",
    ],
  ])(
    "stays on the step, stores nothing and says why when the listing answers %j",
    async (answer, said) => {
      const result = await connectWith("groq", GROQ_KEY, false, () => answer);
      expect(result.moved).toBe(false);
      expect(result.sent).toEqual([]);
      expect(result.problem).toBe(said);
    },
  );

  it("goes on when the listing cannot tell whether it has the model", async () => {
    const result = await connectWith("openai", OPENAI_KEY, false, () => ({
      ...SUCCESS,
      modelListed: null,
    }));
    expect(result.moved).toBe(true);
    expect(result.sent).toEqual([{ name: "openai", key: OPENAI_KEY }]);
  });

  it("stays on the step when the key cannot be stored", async () => {
    const result = await connectWith("groq", GROQ_KEY, true);
    expect(result.moved).toBe(false);
    expect(result.apiKey).toBeNull();
  });
});
