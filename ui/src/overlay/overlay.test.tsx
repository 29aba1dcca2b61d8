import { act, render } from "@testing-library/react";
import { useCallback } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeCanvas } from "../test/fakeCanvas";
import { setupController } from "../test/helpers";
import { FRAME_MS, frameClockRunning, onFrame } from "./frameClock";
import { formatElapsed } from "./formatElapsed";
import { LevelBars } from "./LevelBars";
import { levelBarValues } from "./levelBarValues";
import { LevelStore } from "./levelSignal";
import { ProcessingSweep } from "./ProcessingSweep";
import { useLevelBarsDrawing, type Bar } from "./useLevelBarsDrawing";

describe("formatElapsed", () => {
  it.each([
    [0, "00:00"],
    [7, "00:07"],
    [59, "00:59"],
    [300, "05:00"],
    [3599, "59:59"],
    [6000, "100:00"],
  ])("%i s → %s", (seconds, text) => {
    expect(formatElapsed(seconds)).toBe(text);
  });
});

/** The bars as the meter's drawing last had them: heights in percent of the meter, opacities. */
let lastBars: readonly Bar[] = [];
function Meter(props: { level: number | LevelStore; isActive: boolean }) {
  const draw = useCallback((bars: readonly Bar[]) => void (lastBars = bars), []);
  useLevelBarsDrawing(props.level, 24, props.isActive, draw);
  return null;
}
const heights = () => lastBars.map((bar) => Math.round(bar.height * 1000) / 10);
const opacities = () => lastBars.map((bar) => bar.opacity);
const frames = (count: number) => act(() => vi.advanceTimersByTime(count * FRAME_MS));

describe("level bars", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("follows the shape, 1 in the middle and 0.5 at the left edge, plus the random part", () => {
    expect(levelBarValues(1, 24, () => 0)[0]).toBe(0.5);
    expect(levelBarValues(1, 24, () => 0)[12]).toBe(1);
    expect(levelBarValues(0.5, 4, () => 0)).toEqual([0.25, 0.375, 0.5, 0.375]);
    expect(levelBarValues(0.5, 4, () => 1)).toEqual([0.4, 0.525, 0.65, 0.525]);
    expect(levelBarValues(1, 24, () => 1)[0]).toBeCloseTo(0.8);
    expect(levelBarValues(1, 24, () => 1)[12]).toBe(1); // 1.3, capped
  });

  it("draws 24 bars at 8 % for level 0, eases to at least the shape for level 1, and rests", async () => {
    const { rerender } = render(<Meter level={0} isActive />);
    expect(heights()).toEqual(Array(24).fill(8));

    rerender(<Meter level={1} isActive />);
    await frames(1);
    const shape = levelBarValues(1, 24, () => 0).map((v) => v * 100);
    const firstFrame = heights();
    expect(firstFrame[12]).toBeGreaterThan(8); // on its way up, not there at once
    expect(firstFrame[12]).toBeLessThan(100);
    await frames(10);
    heights().forEach((height, i) => {
      expect(height).toBeGreaterThanOrEqual(shape[i]! - 0.1);
      expect(height).toBeLessThanOrEqual(100);
    });
    expect(frameClockRunning()).toBe(false); // a number level stops drawing once it is reached

    rerender(<Meter level={1} isActive={false} />);
    await frames(10);
    expect(heights()).toEqual(Array(24).fill(8));
    expect(opacities()).toEqual(Array(24).fill(0.3));
    expect(frameClockRunning()).toBe(false);
  });

  it("reads a live level once per frame however often it changes, and stops when inactive", async () => {
    const live = new LevelStore();
    const random = vi.spyOn(Math, "random");
    const { rerender } = render(<Meter level={live} isActive />);
    random.mockClear();

    for (let i = 1; i <= 5; i++) live.set(i / 10); // five readings within one frame
    await frames(1);
    expect(random).toHaveBeenCalledTimes(24); // one set of random parts, for the last reading
    await frames(1);
    expect(random).toHaveBeenCalledTimes(24); // unchanged level: no new random parts
    await frames(10);
    expect(Math.max(...heights())).toBeGreaterThan(8);
    expect(frameClockRunning()).toBe(true); // a live meter keeps reading while active

    rerender(<Meter level={live} isActive={false} />);
    await frames(10);
    expect(heights()).toEqual(Array(24).fill(8));
    expect(frameClockRunning()).toBe(false);
  });

  it("paints the bars centred, rounded and faded, each with its gradient from the bottom", async () => {
    const { drawn, made } = fakeCanvas({ width: 150, height: 24 });
    const meter = <LevelBars level={0} isActive={false} barCount={4} barWidth={3} gap={5} />;
    const { rerender } = render(meter);
    // 4 bars of 3 px with 5 px between: 27 px, centred in 150 (61.5 rounded to whole pixels).
    expect(drawn.map((bar) => bar.x)).toEqual([62, 70, 78, 86]);
    const bar = drawn[0]!;
    expect(bar.height).toBe(2); // 8 % of 24 px in quarter pixels, about the middle line
    expect(bar.y + bar.height / 2).toBe(12);
    expect(bar.radius).toBe(1); // no wider than half the bar's height
    expect(bar.opacity).toBe(0.3);
    expect(bar.gradient).toEqual([0, bar.y + bar.height, 0, bar.y]);
    // Bars of one height share a gradient, and drawing again makes none.
    rerender(<LevelBars level={0} isActive={false} barCount={4} barWidth={3} gap={6} />);
    await frames(1);
    expect(drawn.map((bar) => bar.x)).toEqual([60, 69, 78, 87]);
    expect(made.gradients).toBe(1);
  });

  it("draws 20 bars by default, and a meter hidden when it was drawn once it shows", () => {
    const resized: (() => void)[] = [];
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(callback: () => void) {
          resized.push(callback);
        }
        observe() {}
        disconnect() {}
      },
    );
    const { drawn, resize } = fakeCanvas({ width: 0, height: 0 });
    render(<LevelBars level={0.3} />);
    expect(drawn).toHaveLength(0);
    resize({ width: 141, height: 24 });
    for (const callback of resized) callback();
    expect(drawn).toHaveLength(20);
    vi.unstubAllGlobals();
  });
});

describe("processing sweep", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("moves the block from just left of the track to just right of it once a second", async () => {
    const { container } = render(<ProcessingSweep running hidden={false} />);
    const block = container.querySelector<HTMLElement>("[data-testid=processing-sweep] > div")!;
    const place = () => parseFloat(block.style.left);
    const places = [place()];
    for (let frame = 0; frame < 8; frame++) {
      await frames(1);
      places.push(place());
    }
    // 125 ms a frame: 133.3 % of travel in 1000 ms, then round again.
    expect(places).toEqual([-33.3, -16.7, 0, 16.7, 33.3, 50, 66.7, 83.3, -33.3]);
  });
});

describe("level readings", () => {
  it("reach the level signal and the state without notifying the page's views", async () => {
    const env = await setupController();
    const notified = vi.fn();
    env.controller.subscribe(notified);
    for (const reading of [0.1, 0.04, 0.4]) env.bridge.emit("audio-level", reading);
    expect(notified).not.toHaveBeenCalled();
    expect(env.controller.levelSignal.get()).toBe(1);
    expect(env.controller.getState().level).toBe(1);
  });
});

describe("frame clock", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("draws as each batch of readings arrives, and on its own timer when they stop", async () => {
    const frames: number[] = [];
    const stop = onFrame((now) => frames.push(now));
    const levels = new LevelStore();
    const batch = async (...readings: number[]) => {
      for (const reading of readings) levels.set(reading);
      await Promise.resolve(); // the batch's dispatch ends
    };

    await vi.advanceTimersByTimeAsync(FRAME_MS);
    expect(frames).toHaveLength(1); // the timer, while nothing is read
    await vi.advanceTimersByTimeAsync(FRAME_MS / 2);
    await batch(0.2, 0.3);
    expect(frames).toHaveLength(1); // too soon after the last frame
    await vi.advanceTimersByTimeAsync(FRAME_MS / 2 - 1);
    await batch(0.4, 0.5);
    expect(frames).toHaveLength(2); // one frame for the whole batch, drawn at once
    await vi.advanceTimersByTimeAsync(FRAME_MS);
    expect(frames).toHaveLength(2); // the timer waits behind the readings
    await batch(0.6);
    expect(frames).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(FRAME_MS * 1.5);
    expect(frames).toHaveLength(4); // the readings stopped: the timer again
    await vi.advanceTimersByTimeAsync(FRAME_MS);
    expect(frames).toHaveLength(5);

    stop();
    await batch(0.7);
    await vi.advanceTimersByTimeAsync(FRAME_MS * 3);
    expect(frames).toHaveLength(5);
    expect(frameClockRunning()).toBe(false);
  });
});
