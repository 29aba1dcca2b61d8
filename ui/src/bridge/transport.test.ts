import { describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../test/fakeBridge";
import { invoke, listen } from "./transport";

describe("bridge transport", () => {
  it("sends {cmd, args} and resolves with the reply", async () => {
    const bridge = new FakeBridge().on("greet", ({ name }) => `Hello, ${String(name)}!`);
    await expect(invoke("greet", { name: "Ada" })).resolves.toBe("Hello, Ada!");
    expect(bridge.calls).toEqual([{ cmd: "greet", args: { name: "Ada" } }]);
  });

  it("sends a byte body as raw bytes, never as arguments", async () => {
    const bridge = new FakeBridge();
    await invoke("greet", new Uint8Array([1, 2, 255]));
    await invoke("greet", new Uint8Array([0, 7, 9]).subarray(1).buffer);
    await invoke("greet", new Uint8Array([5, 6, 7]).subarray(1));
    expect(bridge.byteBodies).toEqual([
      { cmd: "greet", bytes: [1, 2, 255] },
      { cmd: "greet", bytes: [0, 7, 9] },
      { cmd: "greet", bytes: [6, 7] },
    ]);
    expect(bridge.argsOf("greet")).toEqual([{}, {}, {}]);
  });

  it("names host operations safely in the request path", async () => {
    const bridge = new FakeBridge().on("plugin:store|get", () => 42);
    await expect(invoke("plugin:store|get", { key: "a/b?c" })).resolves.toBe(42);
    expect(bridge.calls).toEqual([{ cmd: "plugin:store|get", args: { key: "a/b?c" } }]);
  });

  it("rejects with the error text itself, not an Error", async () => {
    new FakeBridge().on("start_recordings", () => {
      throw "Command start_recordings not found";
    });
    await expect(invoke("start_recordings")).rejects.toBe("Command start_recordings not found");
  });

  it("rejects with a text when the core cannot be reached", async () => {
    window.fetch = () => Promise.reject(new TypeError("Load failed"));
    await expect(invoke("greet", { name: "x" })).rejects.toBe(
      "The Sonorix bridge is not available: Load failed",
    );
  });

  it("delivers events as {event, id, payload} until unlistened; unheard events are dropped", async () => {
    const bridge = new FakeBridge();
    const first = vi.fn();
    const second = vi.fn();
    const unlistenFirst = await listen("audio-level", first);
    await listen("audio-level", second);
    bridge.emit("audio-level", 0.25);
    bridge.emit("nobody-listens", "ignored");
    unlistenFirst();
    bridge.emit("audio-level", 0.5);

    expect(first).toHaveBeenCalledExactlyOnceWith({
      event: "audio-level",
      id: expect.any(Number),
      payload: 0.25,
    });
    expect(second.mock.calls.map(([record]) => record.payload)).toEqual([0.25, 0.5]);
    expect(second.mock.calls[0]?.[0].id).not.toBe(first.mock.calls[0]?.[0].id);
  });

  it("keeps delivering to other listeners when one throws", async () => {
    const bridge = new FakeBridge();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const after = vi.fn();
    await listen("hotkey-pressed", () => {
      throw new Error("boom");
    });
    await listen("hotkey-pressed", after);
    bridge.emit("hotkey-pressed");
    expect(after).toHaveBeenCalledOnce();
    expect(error).toHaveBeenCalled();
  });

  it.each([
    [true, true],
    [undefined, false],
  ])("exposes the client for automation only when the host asks (%s)", async (flag, exposed) => {
    vi.resetModules();
    window.__SONORIX__ = undefined;
    window.__SONORIX_AUTOMATION__ = flag;
    const fresh = await import("./transport");
    expect(window.__SONORIX__ !== undefined).toBe(exposed);
    if (exposed) expect(window.__SONORIX__).toEqual({ invoke: fresh.invoke, listen: fresh.listen });
    window.__SONORIX_AUTOMATION__ = undefined;
  });
});
