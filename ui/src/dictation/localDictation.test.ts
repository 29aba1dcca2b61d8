import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, disposeControllers, FAKE_KEY, settle, setupController } from "../test/helpers";

// Dictation under "On this computer": no key is asked for or sent, the model is prepared when a
// recording starts, and polish goes to the custom server only when the user has set one.

let log: ReturnType<typeof vi.spyOn>;
let errors: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers();
  log = vi.spyOn(console, "log").mockImplementation(() => {});
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  disposeControllers();
  expect(JSON.stringify([...log.mock.calls, ...errors.mock.calls])).not.toContain(FAKE_KEY);
  vi.useRealTimers();
});

type Env = Awaited<ReturnType<typeof setupController>>;

async function press(env: Env, event = "hotkey-pressed") {
  env.bridge.emit(event);
  await settle();
}

async function dictate(env: Env) {
  await press(env);
  await vi.advanceTimersByTimeAsync(3000);
  await press(env);
  await settle();
}

/** A user of "On this computer" with no key stored anywhere, unless `keys` says otherwise. */
function setupLocal(stored: Record<string, unknown> = {}, keys = {}) {
  return setupController({
    stored: { apiProvider: "local", localModel: "ggml-small.en.bin", ...stored },
    keys,
  });
}

describe("dictation on this computer", () => {
  it("needs no key: prepares the model as the recording starts and transcribes with it", async () => {
    const env = await setupLocal();
    env.bridge.on("process_audio", () => "hello from this computer period");
    await dictate(env);
    expect(env.bridge.coreCommands()).toEqual([
      "show_overlay_no_focus",
      "prepare_local_model",
      "start_recording",
      "stop_recording",
      "process_audio",
      "inject_text",
    ]);
    expect(env.bridge.argsOf("prepare_local_model")).toEqual([{ model: "ggml-small.en.bin" }]);
    expect(env.bridge.argsOf("process_audio")).toEqual([
      {
        apiKey: "",
        language: "en",
        provider: "local",
        sttModel: "whisper-large-v3-turbo",
        localModel: "ggml-small.en.bin",
      },
    ]);
    expect(env.bridge.argsOf("inject_text")).toEqual([
      { text: "hello from this computer.", method: "automatic" },
    ]);
    expect(env.controller.getState().error).toBeNull();
    expect(env.bridge.names()).not.toContain("get_provider_api_key");
  });

  it("never waits for the model's preparation, and a failed one is only logged", async () => {
    const env = await setupLocal();
    const preparing = deferred<null>();
    env.bridge.on("prepare_local_model", () => preparing.promise);
    await press(env);
    expect(env.controller.getState()).toMatchObject({ recording: true, error: null });
    preparing.reject("The model file ggml-small.en.bin is not on this computer.");
    await settle();
    expect(errors).toHaveBeenCalledWith(
      "Failed to prepare the local model:",
      "The model file ggml-small.en.bin is not on this computer.",
    );
    expect(env.controller.getState()).toMatchObject({ recording: true, error: null });
  });

  it.each([
    ["the record button", (env: Env) => env.controller.toggleRecording()],
    ["Retry", (env: Env) => env.controller.retry()],
  ])("%s records without a key too", async (_name, start) => {
    const env = await setupLocal();
    await start(env);
    await settle();
    expect(env.controller.getState()).toMatchObject({ recording: true, settingsOpen: false });
    expect(env.bridge.coreCommands()).toContain("prepare_local_model");
  });

  it("Retry of a failed take sends it again without a key", async () => {
    const env = await setupLocal();
    let runs = 0;
    env.bridge.on("process_audio", () => {
      runs += 1;
      if (runs === 1) throw "Request failed: the model could not be loaded";
      return "second try";
    });
    await dictate(env);
    expect(env.controller.getState().error).toMatchObject({ canRetry: true });
    await env.controller.retry();
    await settle();
    expect(env.bridge.argsOf("process_audio")).toHaveLength(2);
    expect(env.bridge.argsOf("process_audio")[1]).toMatchObject({ apiKey: "", provider: "local" });
    expect(env.bridge.argsOf("inject_text")).toEqual([{ text: "second try", method: "automatic" }]);
  });

  it("other providers prepare no model and send none", async () => {
    const env = await setupController({ stored: { localModel: "ggml-small.en.bin" } });
    env.bridge.on("process_audio", () => "words");
    await dictate(env);
    expect(env.bridge.names()).not.toContain("prepare_local_model");
    expect(env.bridge.argsOf("process_audio")[0]).not.toHaveProperty("localModel");
  });
});

describe("polish on this computer", () => {
  it("goes to the custom server's chat model, with its key, once the user has set a server", async () => {
    const env = await setupLocal(
      {
        polishEnabled: true,
        customServerUrl: "http://localhost:8080/v1",
        customPolishModel: "qwen2.5",
      },
      { custom: FAKE_KEY, groq: "gsk_test_FAKE_other" },
    );
    env.bridge.on("process_audio", () => "raw words");
    env.bridge.on("polish_text", () => "Polished words.");
    await dictate(env);
    expect(env.bridge.argsOf("process_audio")[0]).toMatchObject({ apiKey: "", provider: "local" });
    expect(env.bridge.argsOf("polish_text")).toMatchObject([
      {
        text: "raw words",
        apiKey: FAKE_KEY,
        provider: "custom",
        serverUrl: "http://localhost:8080/v1",
        polishModel: "qwen2.5",
      },
    ]);
    expect(env.bridge.argsOf("inject_text")).toEqual([
      { text: "Polished words.", method: "automatic" },
    ]);
  });

  it("without a server it is skipped even when switched on, and the tray cannot switch it", async () => {
    const env = await setupLocal({ polishEnabled: true });
    env.bridge.on("process_audio", () => "raw words");
    await dictate(env);
    expect(env.bridge.names()).not.toContain("polish_text");
    expect(env.bridge.argsOf("inject_text")).toEqual([{ text: "raw words", method: "automatic" }]);

    await env.settings.setSetting("polishEnabled", false);
    await press(env, "toggle-polish");
    expect(env.settings.getState().polishEnabled).toBe(false);
    await env.settings.setSetting("customServerUrl", "http://localhost:8080/v1");
    await press(env, "toggle-polish");
    expect(env.settings.getState().polishEnabled).toBe(true);
  });
});
