import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ApiTab } from "../api-key";
import { MotionProvider } from "../root/MotionProvider";
import { settle, setupSettings } from "../test/helpers";
import { formatCost, formatProgress, formatSize, formatSpeed, formatTimeLeft } from "./formatting";
import { listing, MB } from "./testListing";
import type { DownloadProgress, LocalModelsListing } from "./types";

let errors: unknown[][];
beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  errors = [];
  vi.spyOn(console, "error").mockImplementation((...args: unknown[]) => void errors.push(args));
});

async function step() {
  await act(async () => void (await settle()));
}

/** The API tab with the core answering "list_local_models" with `current.listing`. */
async function mountTab(first: LocalModelsListing, stored: Record<string, unknown> = {}) {
  const env = await setupSettings({ stored: { apiProvider: "local", ...stored } });
  const current = { listing: first };
  env.bridge.on("list_local_models", () => current.listing);
  render(
    <MotionProvider>
      <ApiTab settings={env.settings} />
    </MotionProvider>,
  );
  await step();
  return { ...env, current };
}

const row = (name: string) => screen.getByRole("group", { name });
const buttonsOf = (name: string) =>
  within(row(name))
    .queryAllByRole("button")
    .map((button) => button.textContent);
const progressOf = (name: string) => within(row(name)).queryByRole("progressbar");

function progressEvent(changes: Partial<DownloadProgress>): DownloadProgress {
  return {
    id: "base.en",
    state: "downloading",
    receivedBytes: 61 * MB,
    totalBytes: 142 * MB,
    bytesPerSecond: 4.2 * MB,
    secondsLeft: 19.6,
    error: null,
    ...changes,
  };
}

describe("how the models list reads", () => {
  it.each<[string, number]>([
    ["142 MB", 142 * MB],
    ["1.5 GB", 1.5 * 1024 * MB],
    ["4.7 MB", 4.7 * MB],
  ])("%s", (text, bytes) => expect(formatSize(bytes)).toBe(text));

  it.each<[number, number, string]>([
    [61 * MB, 142 * MB, "61 of 142 MB"],
    [0, 142 * MB, "0 of 142 MB"],
    [1.2 * MB, 4.7 * MB, "1.2 of 4.7 MB"],
    [0.5 * 1024 * MB, 1.5 * 1024 * MB, "0.5 of 1.5 GB"],
  ])("%d of %d bytes: %s", (received, total, text) =>
    expect(formatProgress(received, total)).toBe(text),
  );

  it.each<[string, string]>([
    [formatSpeed(4.2 * MB), "4.2 MB/s"],
    [formatSpeed(640 * 1024), "640 KB/s"],
    [formatTimeLeft(19.6), "about 20 s left"],
    [formatTimeLeft(200), "about 3 min left"],
    [formatTimeLeft(0.3), "less than a second left"],
    [formatCost(1.1), "about 1 s per dictation"],
    [formatCost(0.3), "under 1 s per dictation"],
    [formatCost(3.6), "about 4 s per dictation"],
    [formatCost(23), "about 25 s per dictation"],
  ])("%s", (text, expected) => expect(text).toBe(expected));
});

describe("the API tab under On this computer", () => {
  it("says what it means in one line, asks for no key and shows the models instead", async () => {
    const env = await setupSettings({ keys: { groq: "gsk_test_FAKE_0000" } });
    env.bridge.on("list_local_models", () => listing());
    render(
      <MotionProvider>
        <ApiTab settings={env.settings} />
      </MotionProvider>,
    );
    await step();
    expect(screen.getByLabelText("API Key")).toBeTruthy();
    expect(screen.queryByTestId("local-provider-line")).toBeNull();
    expect(env.bridge.names()).not.toContain("list_local_models");

    fireEvent.click(screen.getByRole("radio", { name: /On this computer/ }));
    await step();
    expect(
      screen.getByRole("radio", { name: /On this computer/ }).getAttribute("aria-checked"),
    ).toBe("true");
    expect(screen.getByTestId("local-provider-line").textContent).toMatch(
      /free.*private.*offline.*one-time.*download/i,
    );
    expect(screen.queryByLabelText("API Key")).toBeNull();
    expect(screen.queryByLabelText("STT Model")).toBeNull();
    expect(screen.queryByTestId("test-connection")).toBeNull();
    expect(screen.getAllByRole("group")).toHaveLength(6);
    expect(env.settings.getState()).toMatchObject({
      apiProvider: "local",
      sttModel: "whisper-large-v3-turbo",
    });
    expect(env.bridge.names()).not.toContain("set_provider_api_key");
    expect(env.bridge.argsOf("list_local_models")).toEqual([{}]);
  });

  it.each<{
    state: string;
    listing: LocalModelsListing;
    events?: DownloadProgress[];
    base: { buttons: string[]; text: RegExp; inUse: boolean; progress?: number };
    disk: string;
  }>([
    {
      state: "nothing installed",
      listing: listing(),
      base: {
        buttons: ["Download"],
        text: /142 MB · English only · about 1 s per dictation/,
        inUse: false,
      },
      disk: "Models use 0 MB · 20.0 GB free",
    },
    {
      state: "one installed and in use",
      listing: listing({ "base.en": { installed: true }, tiny: { installed: true } }),
      base: { buttons: ["Delete"], text: /In use/, inUse: true },
      disk: "Models use 217 MB · 20.0 GB free",
    },
    {
      state: "a .part left to resume",
      listing: listing({ "base.en": { partialBytes: 61 * MB } }),
      base: { buttons: ["Resume"], text: /61 of 142 MB/, inUse: false },
      disk: "Models use 0 MB · 20.0 GB free",
    },
    {
      state: "a download under way, its progress from the events",
      listing: listing({ "base.en": { downloading: true, partialBytes: 10 * MB } }),
      events: [progressEvent({ receivedBytes: 30 * MB }), progressEvent({})],
      base: {
        buttons: ["Cancel"],
        text: /61 of 142 MB · 4\.2 MB\/s · about 20 s left/,
        inUse: false,
        progress: 43,
      },
      disk: "Models use 0 MB · 20.0 GB free",
    },
    {
      state: "a download that failed, with its sentence",
      listing: listing({ "base.en": { partialBytes: 61 * MB } }),
      events: [
        progressEvent({
          state: "failed",
          error: "The download was damaged (its checksum did not match) and has been deleted.",
        }),
      ],
      base: {
        buttons: ["Retry"],
        text: /The download was damaged \(its checksum did not match\) and has been deleted\./,
        inUse: false,
      },
      disk: "Models use 0 MB · 20.0 GB free",
    },
  ])("$state", async ({ listing: first, events = [], base, disk }) => {
    const env = await mountTab(first);
    for (const event of events) {
      env.bridge.emit("local-model-download", event);
      await step();
    }
    expect(buttonsOf("Base (English)")).toEqual(base.buttons);
    expect(row("Base (English)").textContent).toMatch(base.text);
    expect(row("Base (English)").dataset.inUse).toBe(String(base.inUse));
    const bar = progressOf("Base (English)");
    if (base.progress === undefined) expect(bar).toBeNull();
    else expect(bar?.getAttribute("aria-valuenow")).toBe(String(base.progress));
    expect(screen.getByTestId("models-disk").textContent).toBe(disk);
    // The other rows are as the listing says.
    expect(buttonsOf("Small (multilingual)")).toEqual(["Download"]);
    expect(row("Small (multilingual)").textContent).toMatch(/466 MB · Multilingual · about 4 s/);
  });

  it("a download opened elsewhere shows as running until its events come", async () => {
    await mountTab(listing({ "small.en": { downloading: true, partialBytes: 233 * MB } }));
    expect(progressOf("Small (English)")?.getAttribute("aria-valuenow")).toBe("50");
    expect(buttonsOf("Small (English)")).toEqual(["Cancel"]);
  });
});

describe("what the models list's buttons do", () => {
  it("downloads, cancels and resumes by id; a finished download is listed and taken into use", async () => {
    const env = await mountTab(listing());
    fireEvent.click(within(row("Base (English)")).getByRole("button", { name: "Download" }));
    await step();
    expect(env.bridge.argsOf("download_local_model")).toEqual([{ id: "base.en" }]);
    expect(progressOf("Base (English)")?.getAttribute("aria-valuenow")).toBe("0");

    env.bridge.emit("local-model-download", progressEvent({}));
    await step();
    fireEvent.click(within(row("Base (English)")).getByRole("button", { name: "Cancel" }));
    await step();
    expect(env.bridge.argsOf("cancel_local_model_download")).toEqual([{ id: "base.en" }]);
    env.current.listing = listing({ "base.en": { partialBytes: 61 * MB } });
    env.bridge.emit("local-model-download", progressEvent({ state: "cancelled" }));
    await step();
    expect(buttonsOf("Base (English)")).toEqual(["Resume"]);

    fireEvent.click(within(row("Base (English)")).getByRole("button", { name: "Resume" }));
    await step();
    expect(env.bridge.argsOf("download_local_model")).toEqual([
      { id: "base.en" },
      { id: "base.en" },
    ]);
    expect(within(row("Base (English)")).getByTestId("download-details").textContent).toBe(
      "61 of 142 MB",
    );

    env.bridge.emit("local-model-download", progressEvent({ state: "verifying" }));
    await step();
    expect(row("Base (English)").textContent).toMatch(/Checking the file/);
    env.current.listing = listing({ "base.en": { installed: true } });
    env.bridge.emit(
      "local-model-download",
      progressEvent({ state: "done", receivedBytes: 142 * MB }),
    );
    await step();
    expect(progressOf("Base (English)")).toBeNull();
    expect(row("Base (English)").dataset.inUse).toBe("true");
  });

  it("a download the model in use does not need leaves the choice alone", async () => {
    const env = await mountTab(listing({ "base.en": { installed: true } }));
    fireEvent.click(within(row("Small (English)")).getByRole("button", { name: "Download" }));
    await step();
    env.current.listing = listing({
      "base.en": { installed: true },
      "small.en": { installed: true },
    });
    env.bridge.emit("local-model-download", progressEvent({ id: "small.en", state: "done" }));
    await step();
    expect(env.settings.getState().localModel).toBe("ggml-base.en.bin");
    expect(buttonsOf("Small (English)")).toEqual(["Use", "Delete"]);
  });

  it("a download the core refuses at once shows its sentence with Retry", async () => {
    const env = await mountTab(listing());
    env.bridge.on("download_local_model", () => {
      throw "There is not enough free space for this model: it needs 466 MB.";
    });
    fireEvent.click(within(row("Small (English)")).getByRole("button", { name: "Download" }));
    await step();
    expect(within(row("Small (English)")).getByRole("alert").textContent).toBe(
      "There is not enough free space for this model: it needs 466 MB.",
    );
    expect(buttonsOf("Small (English)")).toEqual(["Retry"]);
  });

  it("uses an installed model; deletes one only after the confirmation", async () => {
    const env = await mountTab(
      listing({ "base.en": { installed: true }, "tiny.en": { installed: true } }),
    );
    fireEvent.click(within(row("Tiny (English)")).getByRole("button", { name: "Use" }));
    await step();
    expect(env.settings.getState().localModel).toBe("ggml-tiny.en.bin");
    expect(env.bridge.disk.get("settings.json")).toMatchObject({ localModel: "ggml-tiny.en.bin" });
    expect(row("Tiny (English)").dataset.inUse).toBe("true");

    fireEvent.click(within(row("Base (English)")).getByRole("button", { name: "Delete" }));
    await step();
    expect(row("Base (English)").textContent).toMatch(/Delete 142 MB from this computer\?/);
    fireEvent.click(within(row("Base (English)")).getByRole("button", { name: "Keep" }));
    await step();
    expect(env.bridge.names()).not.toContain("delete_local_model");

    // Deleting the model in use moves the choice to a model still on the computer.
    env.current.listing = listing({ "base.en": { installed: true } });
    fireEvent.click(within(row("Tiny (English)")).getByRole("button", { name: "Delete" }));
    await step();
    fireEvent.click(within(row("Tiny (English)")).getByRole("button", { name: "Yes, delete" }));
    await step();
    expect(env.bridge.argsOf("delete_local_model")).toEqual([{ file: "ggml-tiny.en.bin" }]);
    expect(buttonsOf("Tiny (English)")).toEqual(["Download"]);
    expect(env.settings.getState().localModel).toBe("ggml-base.en.bin");
  });

  it("adds a model file through the core's chooser; lists other files, choosable; a refusal shows", async () => {
    const env = await mountTab(listing());
    const added = listing(
      {},
      { otherFiles: [{ file: "ggml-medium-q5.bin", sizeBytes: 539 * MB, multilingual: true }] },
    );
    env.bridge.on("add_local_model_file", () => {
      env.current.listing = added;
      return { file: "ggml-medium-q5.bin" };
    });
    fireEvent.click(screen.getByRole("button", { name: "Add a model file…" }));
    await step();
    expect(env.bridge.argsOf("add_local_model_file")).toEqual([{ path: null }]);
    // The model in use was not on the computer: the added one takes its place.
    expect(env.settings.getState().localModel).toBe("ggml-medium-q5.bin");
    expect(row("ggml-medium-q5.bin").dataset.inUse).toBe("true");
    expect(row("ggml-medium-q5.bin").textContent).toMatch(/539 MB · Multilingual/);

    await act(() => env.settings.setSetting("localModel", "ggml-other.bin"));
    fireEvent.click(within(row("ggml-medium-q5.bin")).getByRole("button", { name: "Use" }));
    await step();
    expect(env.settings.getState().localModel).toBe("ggml-medium-q5.bin");

    env.bridge.on("add_local_model_file", () => {
      throw "This is not a whisper model file.";
    });
    fireEvent.click(screen.getByRole("button", { name: "Add a model file…" }));
    await step();
    expect(screen.getByTestId("add-model-problem").textContent).toBe(
      "This is not a whisper model file.",
    );

    env.bridge.on("add_local_model_file", () => null); // the chooser was closed
    fireEvent.click(screen.getByRole("button", { name: "Add a model file…" }));
    await step();
    expect(screen.queryByTestId("add-model-problem")).toBeNull();
  });

  it("a listing the core cannot give says so", async () => {
    const env = await setupSettings({ stored: { apiProvider: "local" } });
    env.bridge.on("list_local_models", () => {
      throw "The models folder cannot be read.";
    });
    render(<ApiTab settings={env.settings} />);
    await step();
    expect(screen.getByRole("alert").textContent).toBe(
      "The models could not be listed: The models folder cannot be read.",
    );
    expect(errors.length).toBeGreaterThan(0);
  });
});
