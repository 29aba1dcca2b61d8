/**
 * One slow clock for every moving part of the overlay (level bars, pulses, glow, spinner,
 * sweep). The web view draws in software, so each frame is a repaint the user pays for: every
 * animation steps on the same tick, so they share one repaint, at a rate the eye reads as
 * smooth for these small, soft movements. The clock only runs while something is subscribed.
 */
export const FRAME_MS = 66;

export type FrameCallback = (now: number) => void;

const callbacks = new Set<FrameCallback>();
let timer: ReturnType<typeof setInterval> | null = null;

function tick(): void {
  const now = performance.now();
  for (const callback of [...callbacks]) callback(now);
}

/** Calls `callback` on every tick until the returned function is called. */
export function onFrame(callback: FrameCallback): () => void {
  callbacks.add(callback);
  timer ??= setInterval(tick, FRAME_MS);
  return () => {
    callbacks.delete(callback);
    if (callbacks.size === 0 && timer !== null) {
      clearInterval(timer);
      timer = null;
    }
  };
}

/** Whether the clock is running (for tests: nothing ticks while the overlay rests). */
export function frameClockRunning(): boolean {
  return timer !== null;
}

/** Sets a style property only when its text changes (an unchanged value costs no repaint). */
export function setStyle(
  element: HTMLElement,
  property: "opacity" | "transform" | "height" | "left",
  value: string,
) {
  if (element.style[property] !== value) element.style[property] = value;
}
