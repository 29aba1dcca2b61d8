import { useLayoutEffect, useRef } from "react";
import { onFrame } from "./frameClock";
import { levelBarValues } from "./levelBarValues";
import type { LevelSignal } from "./levelSignal";

const REST_HEIGHT = 0.08;
const REST_OPACITY = 0.3;
/** Share of the way to the new height covered per frame: there in about one frame. */
const EASE_PER_FRAME = 0.8;
const SETTLED = 0.002;

/** One bar as drawn: its height as a share of the meter's (0..1), and its opacity. */
export interface Bar {
  height: number;
  opacity: number;
}

function target(value: number, isActive: boolean): Bar {
  return isActive
    ? { height: Math.max(REST_HEIGHT, value), opacity: 0.7 + 0.3 * value }
    : { height: REST_HEIGHT, opacity: REST_OPACITY };
}

/**
 * Works out a level meter's bars on the shared frame clock and hands them to `draw`: at most one
 * drawing per frame however often the level changes, no React render, and nothing at all once
 * the bars rest. The random parts are drawn afresh only when the level read at a frame differs
 * from the last one drawn. `level` is a number (redrawn when it changes) or a signal read at each
 * frame. `draw` must keep its identity between renders.
 */
export function useLevelBarsDrawing(
  level: number | LevelSignal,
  barCount: number,
  isActive: boolean,
  draw: (bars: readonly Bar[]) => void,
): void {
  const shown = useRef<Bar[] | null>(null);
  const drawnLevel = useRef<number | null>(null);
  const targets = useRef<Bar[]>([]);

  useLayoutEffect(() => {
    const read = typeof level === "number" ? () => level : () => level.get();
    const live = typeof level !== "number" && isActive;

    const aim = () => {
      const current = read();
      if (targets.current.length === barCount && current === drawnLevel.current) return;
      drawnLevel.current = current;
      targets.current = levelBarValues(current, barCount).map((v) => target(v, isActive));
    };
    drawnLevel.current = null;
    aim();

    if (shown.current === null || shown.current.length !== barCount) {
      shown.current = targets.current.map((bar) => ({ ...bar })); // first drawing: no easing
      draw(shown.current);
      if (!live) return;
    }

    const stop = onFrame(() => {
      aim();
      let settled = true;
      shown.current = shown.current!.map((bar, index) => {
        const goal = targets.current[index]!;
        const height = bar.height + (goal.height - bar.height) * EASE_PER_FRAME;
        const opacity = bar.opacity + (goal.opacity - bar.opacity) * EASE_PER_FRAME;
        if (Math.abs(goal.height - height) > SETTLED || Math.abs(goal.opacity - opacity) > SETTLED)
          settled = false;
        return { height, opacity };
      });
      if (settled) shown.current = targets.current.map((bar) => ({ ...bar }));
      draw(shown.current);
      if (settled && !live) stop();
    });
    return stop;
  }, [level, barCount, isActive, draw]);
}
