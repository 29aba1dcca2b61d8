import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { formatElapsed } from "./formatElapsed";
import { LevelBars } from "./LevelBars";
import { levelBarValues } from "./levelBarValues";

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

describe("level bars", () => {
  it("follows the shape, 1 in the middle and 0.5 at the left edge, plus the random part", () => {
    expect(levelBarValues(1, 24, () => 0)[0]).toBe(0.5);
    expect(levelBarValues(1, 24, () => 0)[12]).toBe(1);
    expect(levelBarValues(0.5, 4, () => 0)).toEqual([0.25, 0.375, 0.5, 0.375]);
    expect(levelBarValues(0.5, 4, () => 1)).toEqual([0.4, 0.525, 0.65, 0.525]);
    expect(levelBarValues(1, 24, () => 1)[0]).toBeCloseTo(0.8);
    expect(levelBarValues(1, 24, () => 1)[12]).toBe(1); // 1.3, capped
  });

  it("draws 24 bars at 8 % for level 0 and at least the shape for level 1", () => {
    const { rerender } = render(<LevelBars level={0} barCount={24} isActive />);
    const heights = () =>
      screen.getAllByTestId("level-bar").map((bar) => parseFloat(bar.style.height));
    expect(heights()).toEqual(Array(24).fill(8));

    rerender(<LevelBars level={1} barCount={24} isActive />);
    const shape = levelBarValues(1, 24, () => 0).map((v) => v * 100);
    heights().forEach((height, i) => {
      expect(height).toBeGreaterThanOrEqual(shape[i]! - 1e-9);
      expect(height).toBeLessThanOrEqual(100);
    });

    rerender(<LevelBars level={1} barCount={24} isActive={false} />);
    expect(heights()).toEqual(Array(24).fill(8));
    expect(screen.getAllByTestId("level-bar")[0]).toHaveStyle({ opacity: "0.3" });
  });

  it("draws 20 bars by default", () => {
    render(<LevelBars level={0.3} />);
    expect(screen.getAllByTestId("level-bar")).toHaveLength(20);
  });
});
