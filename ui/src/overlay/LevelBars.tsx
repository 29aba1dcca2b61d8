import { useCallback, useLayoutEffect, useRef } from "react";
import type { LevelSignal } from "./levelSignal";
import { paintLevelBars } from "./levelBarsPainting";
import { useLevelBarsDrawing, type Bar } from "./useLevelBarsDrawing";

export interface LevelBarsProps {
  /** 0..1, or a signal read at every frame (a live meter that does not re-render). */
  level: number | LevelSignal;
  barCount?: number;
  isActive?: boolean;
  /** Kept in the page but not shown. */
  hidden?: boolean;
  /** Each bar's width and the room between bars, in CSS pixels. */
  barWidth?: number;
  gap?: number;
  /** The meter's height (a class); it is as wide as its container. */
  heightClassName?: string;
}

/**
 * A row of thin bars that follow the input level; flat and faint while inactive.
 *
 * The bars are drawn on one canvas, not made of elements: the web view keeps memory for every
 * element whose style changes or that is hidden and shown again, and a meter of elements, moved
 * on every frame of every recording, made the web process grow by hundreds of kilobytes a
 * dictation.
 */
export function LevelBars({
  level,
  barCount = 20,
  isActive = true,
  hidden,
  barWidth = 3,
  gap = 3,
  heightClassName = "h-6",
}: LevelBarsProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const drawn = useRef<readonly Bar[]>([]);
  const draw = useCallback(
    (bars: readonly Bar[]) => {
      drawn.current = bars;
      if (canvas.current) paintLevelBars(canvas.current, bars, { barWidth, gap });
    },
    [barWidth, gap],
  );
  useLevelBarsDrawing(level, barCount, isActive, draw);
  // A canvas that was hidden, or changed size, is drawn again as soon as it shows.
  useLayoutEffect(() => {
    const element = canvas.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => draw(drawn.current));
    observer.observe(element);
    return () => observer.disconnect();
  }, [draw]);
  return (
    <canvas
      ref={canvas}
      hidden={hidden}
      aria-hidden
      data-testid="level-bars"
      className={`block w-full ${heightClassName}`}
    />
  );
}
