import { useLayoutEffect, type RefObject } from "react";
import { onFrame } from "./frameClock";

/**
 * Runs `draw` on the shared frame clock while `running`, with the milliseconds since it began;
 * `draw` writes the element's style (see `setStyle`) or draws on it itself. When it stops, `rest` (if any)
 * draws the resting look once.
 */
export function useFrameAnimation<Target extends HTMLElement>(
  element: RefObject<Target | null>,
  running: boolean,
  draw: (element: Target, elapsedMs: number) => void,
  rest?: (element: Target) => void,
): void {
  useLayoutEffect(() => {
    const target = element.current;
    if (!target) return;
    if (!running) {
      rest?.(target);
      return;
    }
    const began = performance.now();
    draw(target, 0);
    return onFrame((now) => draw(target, now - began));
    // `draw` and `rest` are fixed functions of the caller; only `running` starts and stops.
  }, [element, running]);
}

/** Tailwind's pulse (opacity 1 → 0.5 → 1 every 2 s), in steps of 0.1. */
export function pulseOpacity(elapsedMs: number): string {
  const opacity = 0.75 + 0.25 * Math.cos((2 * Math.PI * elapsedMs) / 2000);
  return (Math.round(opacity * 10) / 10).toFixed(1);
}
