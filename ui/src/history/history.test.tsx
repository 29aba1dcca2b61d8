import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MotionProvider } from "../root/MotionProvider";
import { SettingsFile } from "../settings/settingsFile";
import { FakeBridge } from "../test/fakeBridge";
import { settle } from "../test/helpers";
import { HistoryPanel } from "./HistoryPanel";
import { addHistoryRecord, type HistoryRecord } from "./historyStore";
import { formatHistoryTime, formatTimeSaved, historyTotals } from "./historyTotals";

const record = (text: string, id: string, extra: Partial<HistoryRecord> = {}): HistoryRecord => ({
  text,
  timestamp: Date.parse("2026-12-15T09:30:00"),
  duration: 3,
  wasPolished: false,
  id,
  ...extra,
});

let errors: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("addHistoryRecord", () => {
  it("puts the newest first with a v4 id and keeps at most 100", async () => {
    const bridge = new FakeBridge();
    const file = new SettingsFile();
    bridge.seed("settings.json", {
      history: Array.from({ length: 100 }, (_, i) => record(`old ${i}`, `id-${i}`)),
      language: "de",
    });
    await addHistoryRecord({ text: "newest", timestamp: 5, duration: 7, wasPolished: true }, file);
    const saved = bridge.disk.get("settings.json")!;
    const list = saved.history as HistoryRecord[];
    expect(list).toHaveLength(100);
    expect(Object.keys(list[0]!)).toEqual(["text", "timestamp", "duration", "wasPolished", "id"]);
    expect(list[0]).toMatchObject({ text: "newest", timestamp: 5, duration: 7, wasPolished: true });
    expect(list[0]!.id).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(list[1]!.text).toBe("old 0");
    expect(list[99]!.text).toBe("old 98");
    expect(saved.language).toBe("de");
  });

  it("logs a failed save and does not throw", async () => {
    new FakeBridge().on("plugin:store|save", () => {
      throw "read-only file system";
    });
    await addHistoryRecord(
      { text: "t", timestamp: 1, duration: 1, wasPolished: false },
      new SettingsFile(),
    );
    expect(errors).toHaveBeenCalledWith("Failed to save to history:", "read-only file system");
  });
});

describe("history totals", () => {
  const words = (n: number) => Array.from({ length: n }, () => "word").join(" ");

  it.each([
    [0, "0m"],
    [300, "6m"],
    [3272, "1h"], // 59.99 minutes round to 60
    [6000, "2h"],
  ])("%i words save %s", (count, expected) => {
    expect(formatTimeSaved(count)).toBe(expected);
  });

  it("counts records and words split at whitespace runs", () => {
    const totals = historyTotals([record("  one\ttwo \n three ", "a"), record(words(297), "b")]);
    expect(totals).toEqual({ recordings: 2, words: 300, timeSaved: "6m" });
  });

  it("labels today's records with the time and older ones with the date", () => {
    const now = new Date("2026-12-15T18:00:00");
    expect(formatHistoryTime(Date.parse("2026-12-15T09:05:00"), now, "en-GB")).toBe("09:05");
    expect(formatHistoryTime(Date.parse("2026-12-14T09:05:00"), now, "en-GB")).toBe(
      "14 Dec, 09:05",
    );
  });
});

describe("HistoryPanel", () => {
  afterEach(() => vi.useRealTimers());

  async function openPanel(history: HistoryRecord[], writeClipboard = vi.fn(async () => {})) {
    const bridge = new FakeBridge();
    bridge.seed("settings.json", { history, autoCopy: true });
    const file = new SettingsFile();
    const onClose = vi.fn();
    const view = render(
      <MotionProvider>
        <HistoryPanel isOpen onClose={onClose} file={file} writeClipboard={writeClipboard} />
      </MotionProvider>,
    );
    await act(settle);
    return { bridge, onClose, view, writeClipboard };
  }

  it("shows the empty view without totals", async () => {
    await openPanel([]);
    expect(screen.getByText("No history yet")).toBeInTheDocument();
    expect(screen.getByText("Your transcriptions will appear here")).toBeInTheDocument();
    expect(screen.queryByText("Recordings")).toBeNull();
  });

  it("lists records with totals; delete saves first, and the last delete empties the view", async () => {
    const { bridge, onClose } = await openPanel([
      record("hello world", "a", { wasPolished: true }),
      record("second entry here", "b"),
    ]);
    expect(screen.getByText("hello world")).toBeInTheDocument();
    expect(screen.getByText("✨ Polished")).toBeInTheDocument();
    expect(screen.getByText("Recordings").previousSibling).toHaveTextContent("2");
    expect(screen.getByText("Words").previousSibling).toHaveTextContent("5");
    expect(screen.getByText("Time Saved").previousSibling).toHaveTextContent("0m");

    bridge.on("plugin:store|save", () => {
      throw "disk full";
    });
    fireEvent.click(screen.getAllByRole("button", { name: "Delete" })[0]!);
    await act(settle);
    expect(screen.getByText("hello world")).toBeInTheDocument();
    expect(errors).toHaveBeenCalledWith("Failed to delete entry:", "disk full");

    bridge.on("plugin:store|save", () => null);
    for (const name of ["hello world", "second entry here"]) {
      fireEvent.click(screen.getAllByRole("button", { name: "Delete" })[0]!);
      await act(settle);
      expect(screen.queryByText(name)).toBeNull();
    }
    expect(screen.getByText("No history yet")).toBeInTheDocument();
    expect(bridge.memory.get("settings.json")).toEqual({ history: [], autoCopy: true });

    fireEvent.click(screen.getByRole("button", { name: "Close history" }));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("copies a record and shows a tick for 2 s", async () => {
    const { writeClipboard } = await openPanel([record("copy me", "a")]);
    vi.useFakeTimers();
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    await act(settle);
    expect(writeClipboard).toHaveBeenCalledWith("copy me");
    const copyButton = screen.getByRole("button", { name: "Copy" });
    expect(copyButton.querySelector(".lucide-check")).not.toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(copyButton.querySelector(".lucide-check")).toBeNull();
  });
});
