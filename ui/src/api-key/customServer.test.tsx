import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MotionProvider } from "../root/MotionProvider";
import { settle, setupSettings } from "../test/helpers";
import { ApiTab } from "./ApiTab";
import {
  ADDRESS_HOLDS_CREDENTIALS,
  ADDRESS_TOO_LONG,
  checkServerAddress,
  KEY_WOULD_TRAVEL_UNENCRYPTED,
  keyWouldTravelUnencrypted,
  NOT_A_SERVER_ADDRESS,
} from "./serverAddress";
import { canConnect } from "./useConnectStep";

const LOCAL_KEY = "sk-test-FAKE-local-0000";
const FAR = "http://speech.lan:8080/v1";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.useRealTimers());

async function step() {
  await act(async () => void (await settle()));
}

/** The tab under Custom; the core answers "test_connection" through `answer`. */
async function mountCustomTab(
  stored: Record<string, unknown> = {},
  answer: (args: Record<string, unknown>) => unknown = () => ({ outcome: "success", detail: "" }),
  key: string | null = null,
) {
  const env = await setupSettings({
    stored: { apiProvider: "custom", sttModel: "whisper", ...stored },
    keys: key ? { custom: key } : {},
  });
  env.bridge.on("test_connection", answer);
  render(
    <MotionProvider>
      <ApiTab settings={env.settings} />
    </MotionProvider>,
  );
  await step();
  return env;
}

const field = (label: string) => screen.getByLabelText<HTMLInputElement>(label);
const write = async (label: string, value: string) => {
  fireEvent.change(field(label), { target: { value } });
  await step();
};
const problem = () => screen.queryByTestId("server-address-problem");
const consent = () => screen.queryByTestId<HTMLInputElement>("plain-key-consent");
const testButton = () => screen.getByTestId("test-connection");

describe("the server address, the same rules as the core's", () => {
  it.each<[string, string | null]>([
    ["http://localhost:11434/v1", null],
    ["https://speech.example.org/v1/", null],
    ["HTTP://192.168.1.20:8080", null],
    ["http://[::1]:9000/v1", null],
    ["", NOT_A_SERVER_ADDRESS],
    ["localhost:11434/v1", NOT_A_SERVER_ADDRESS],
    ["ftp://localhost/v1", NOT_A_SERVER_ADDRESS],
    ["http:///v1", NOT_A_SERVER_ADDRESS],
    ["http://local host/v1", NOT_A_SERVER_ADDRESS],
    ["http://localhost:65536/v1", NOT_A_SERVER_ADDRESS],
    ["http://localhost:/v1", NOT_A_SERVER_ADDRESS],
    ["http://localhost/v1?key=1", NOT_A_SERVER_ADDRESS],
    ["http://user:secret@speech.lan/v1", ADDRESS_HOLDS_CREDENTIALS],
    [`http://a.lan/${"v".repeat(2000)}`, ADDRESS_TOO_LONG],
  ])("%j: %s", (text, refusal) => {
    const check = checkServerAddress(text);
    expect(check.ok ? null : check.problem).toBe(refusal);
  });

  it.each<[string, boolean]>([
    ["http://localhost:8080/v1", false],
    ["http://127.0.0.1:8080/v1", false],
    ["http://[::1]:8080/v1", false],
    ["https://speech.lan/v1", false],
    ["http://speech.lan:8080/v1", true],
    ["http://127.0.0.2:8080/v1", true],
    ["not an address", false],
  ])("a key for %j travels unencrypted: %s", (url, travels) => {
    expect(keyWouldTravelUnencrypted(url)).toBe(travels);
  });

  it("the wizard goes on under Custom only with an address", () => {
    expect(canConnect("custom", "", "http://localhost:11434/v1")).toBe(true);
    expect(canConnect("custom", "", " http://speech.lan/v1 ")).toBe(true);
    expect(canConnect("custom", "", "speech.lan")).toBe(false);
    expect(canConnect("groq", "gsk_FAKE_1", "speech.lan")).toBe(true);
  });
});

describe("API tab under Custom", () => {
  it("shows the address and polish model, writes them on every keystroke, and says when the address is not one", async () => {
    const { settings } = await mountCustomTab();
    expect(field("Server Address").value).toBe("http://localhost:11434/v1");
    expect(field("Polish Model").value).toBe("llama3");
    expect(field("STT Model").value).toBe("whisper");
    expect(problem()).toBeNull();

    await write("Server Address", "localhost:9000");
    expect(settings.getState().customServerUrl).toBe("localhost:9000");
    expect(problem()).toHaveTextContent(NOT_A_SERVER_ADDRESS);
    expect(field("Server Address")).toHaveAttribute("aria-invalid", "true");
    await write("Server Address", "http://me:pw@localhost:9000/v1");
    expect(problem()).toHaveTextContent(ADDRESS_HOLDS_CREDENTIALS);
    await write("Server Address", "http://localhost:9000/v1");
    expect(problem()).toBeNull();

    await write("Polish Model", "qwen2.5");
    await write("STT Model", "whisper-small");
    expect(settings.getState()).toMatchObject({
      customServerUrl: "http://localhost:9000/v1",
      customPolishModel: "qwen2.5",
      sttModel: "whisper-small",
    });
  });

  it("shows neither field for Groq", async () => {
    await mountCustomTab({ apiProvider: "groq", sttModel: "whisper-large-v3-turbo" });
    expect(screen.queryByLabelText("Server Address")).toBeNull();
    expect(screen.queryByLabelText("Polish Model")).toBeNull();
  });

  it("asks before a key goes over plain http to another computer, and only then", async () => {
    await mountCustomTab({ customServerUrl: "http://localhost:9000/v1" });
    fireEvent.change(field("API Key"), { target: { value: LOCAL_KEY } });
    await step();
    expect(consent()).toBeNull(); // this computer
    await write("Server Address", "https://speech.lan/v1");
    expect(consent()).toBeNull(); // encrypted
    await write("Server Address", FAR);
    expect(consent()).not.toBeNull();
    expect(consent()!.checked).toBe(false);
    fireEvent.change(field("API Key"), { target: { value: "" } });
    await step();
    expect(consent()).toBeNull(); // no key to protect
  });

  it("Test Connection sends the address; the core's refusal is shown until the user allows the key for that address", async () => {
    const { bridge, settings } = await mountCustomTab(
      { customServerUrl: FAR },
      ({ plainKeyAllowedFor }) => {
        if (plainKeyAllowedFor !== FAR) throw KEY_WOULD_TRAVEL_UNENCRYPTED;
        return { outcome: "success", detail: "" };
      },
      LOCAL_KEY,
    );
    fireEvent.click(testButton());
    await step();
    expect(bridge.argsOf("test_connection")).toEqual([
      {
        provider: "custom",
        apiKey: LOCAL_KEY,
        model: "whisper",
        serverUrl: FAR,
        plainKeyAllowedFor: null,
      },
    ]);
    expect(testButton()).toHaveTextContent("Connection Failed");
    expect(screen.getByTestId("server-refusal")).toHaveTextContent(KEY_WOULD_TRAVEL_UNENCRYPTED);

    fireEvent.click(consent()!);
    await step();
    expect(settings.getState().customPlainKeyAllowedFor).toBe(FAR);
    expect(bridge.disk.get("settings.json")?.customPlainKeyAllowedFor).toBe(FAR);
    expect(screen.queryByTestId("server-refusal")).toBeNull();
    fireEvent.click(testButton());
    await step();
    expect(bridge.argsOf("test_connection").at(-1)).toMatchObject({ plainKeyAllowedFor: FAR });
    expect(testButton()).toHaveTextContent("Connection Successful");

    // The leave belongs to that address: another one asks again, and the verdict is dropped.
    await write("Server Address", "http://other.lan:8080/v1");
    expect(consent()!.checked).toBe(false);
    expect(testButton()).toHaveTextContent("Test Connection");
  });
});
